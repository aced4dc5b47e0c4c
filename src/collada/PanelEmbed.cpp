/*
 * Puts the stored panels' data into a Collada file without rebuilding the XML: the document is
 * parsed once to find positions, and the changes are then made in the original text.
 * embedPanelData maps panel names to indexes, matches node ids against them through safeKeyOf and
 * collects removals and insertions as Edit entries. Only after the whole document has parsed
 * without error does editedText apply them, and the result is written in one step. Text outside
 * the edits therefore keeps its content and layout apart from the line ends.
 */
#include "collada/PanelEmbed.h"

#include "collada/PanelDataBlock.h"
#include "collada/PanelFiles.h"
#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/StatusTexts.h"

#include <QFile>
#include <QString>
#include <QXmlStreamReader>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace mx::collada
{

namespace
{

void logLine(std::FILE* log, const std::string& line)
{
    if (log)
        std::fprintf(log, "%s\n", line.c_str());
}

// "N_G" from a node id ending in "_N_G_geometry" (or "_N_G"); empty when it has no such ending.
std::string safeKeyOf(const std::string& nodeId, std::FILE* log)
{
    std::string baseId = nodeId;
    // "_geometry" has 9 characters, and the id must be longer so that something is left. The
    // comparison ignores ASCII case: "panel_12_3_Geometry" becomes "panel_12_3". An id without the
    // ending is used whole.
    if (nodeId.size() > 9 && platform::toLowerAscii(nodeId.substr(nodeId.size() - 9)) == "_geometry")
        baseId = nodeId.substr(0, nodeId.size() - 9);
    else
        logLine(log, "  WARN: nodeId does not end with '_geometry'. Using raw id.");
    std::vector<std::string> pieces(1);
    for (const char c : baseId)
    {
        if (c == '_' || c == ' ')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    // Only the last two pieces decide, whatever stands before them: "panel_12_3" splits into
    // panel, 12 and 3 and gives "12_3", while "panel_12_b" gives an empty key. A blank separates
    // like an underscore, so "panel 12 3" gives "12_3" too.
    auto digitsOnly = [](const std::string& piece)
    { return piece.find_first_not_of("0123456789") == std::string::npos; };
    if (pieces.size() < 2 || !digitsOnly(pieces[pieces.size() - 2]) || !digitsOnly(pieces.back()))
        return {};
    return pieces[pieces.size() - 2] + "_" + pieces.back();
}

// One change to the text, with positions in the unedited document. Equal from and to make it a
// pure insertion, an empty insert a pure removal.
struct Edit
{
    qsizetype from = 0, to = 0; // the text [from, to) is replaced by insert
    std::string insert;
};

// Widens [from, to) to whole lines when only blanks share them.
void widenToLines(const QString& text, qsizetype& from, qsizetype& to)
{
    qsizetype start = from;
    while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t'))
        --start;
    qsizetype end = to;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
        ++end;
    // The start and the end of the text count as line borders too. When anything else shares the
    // line, the range stays as it was and only the element itself goes.
    const bool lineStart = start == 0 || text[start - 1] == '\n' || text[start - 1] == '\r';
    const bool lineEnd = end == text.size() || text[end] == '\n' || text[end] == '\r';
    if (!lineStart || !lineEnd)
        return;
    // Takes one line end along, be it CR, LF or CR LF, so that no empty line remains. The CR is
    // tested first because a pair must not be split: editedText would turn each half into a line
    // end of its own.
    if (end < text.size() && text[end] == '\r')
        ++end;
    if (end < text.size() && text[end] == '\n')
        ++end;
    from = start;
    to = end;
}

// The block's lines for insertion just before a node's end tag at position at.
Edit insertionBefore(const QString& text, qsizetype at, const std::vector<std::string>& block)
{
    std::string lines;
    for (const std::string& line : block)
        lines += line + "\n";
    // When only blanks precede the end tag, the block goes to the start of that line and the tag
    // keeps its indent. Otherwise, as in "<a/></node>", the insertion begins with a line break so
    // that the block does not continue the tag's line.
    qsizetype start = at;
    while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t'))
        --start;
    if (start == 0 || text[start - 1] == '\n' || text[start - 1] == '\r')
        return {start, start, lines};
    return {at, at, "\n" + lines};
}

// The document with the edits applied, as UTF-8 with a byte-order mark and CR LF line ends.
std::string editedText(const QString& text, std::vector<Edit> edits)
{
    // Nested nodes and removals can be recorded out of text order, while the copying below runs
    // strictly forward. The ranges must not overlap, since each copy starts where the edit before
    // it ended.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.from < b.from; });
    std::string joined = "\xEF\xBB\xBF";
    joined.reserve(static_cast<size_t>(text.size()) + 4096);
    qsizetype at = 0;
    auto appendCrLf = [&joined](const std::string& piece)
    {
        // A lone CR, a lone LF and a CR LF pair each become one CR LF: after a CR the following LF
        // is skipped, or the pair would count twice.
        for (size_t i = 0; i < piece.size(); ++i)
        {
            const char c = piece[i];
            if (c == '\r')
            {
                joined += "\r\n";
                if (i + 1 < piece.size() && piece[i + 1] == '\n')
                    ++i;
            }
            else if (c == '\n')
                joined += "\r\n";
            else
                joined += c;
        }
    };
    // Copies the untouched text up to the edit, then the replacement, and continues behind the
    // replaced range.
    for (const Edit& e : edits)
    {
        appendCrLf(text.mid(at, e.from - at).toStdString());
        appendCrLf(e.insert);
        at = e.to;
    }
    appendCrLf(text.mid(at).toStdString());
    return joined;
}

// What the scan keeps of the node being read.
struct OpenNode
{
    // Nesting level of the node's own tags, with the root element at 1; it tells the node's end
    // tag and its direct children from deeper ones.
    int depth = 0;
    int panelIndex = -1; // matched panel, -1 none
};

} // namespace

EmbedResult embedPanelData(const std::string& daeFile, const PANEL* table, int count, std::FILE* log)
{
    // blocks starts at -1, so the early returns below report a failure without setting it.
    EmbedResult result;
    if (!platform::isExistingFile(daeFile))
    {
        result.error = "ERROR: DAE file does not exist: " + daeFile;
        logLine(log, result.error);
        return result;
    }
    if (!table || count < 1 || count > MAX_PANELS)
    {
        result.error = "ERROR: Invalid NumPanelsCreated value: " + std::to_string(count);
        logLine(log, result.error);
        return result;
    }
    std::map<std::string, int> keys; // safe name -> first index in store order
    logLine(log, "=== EmbedPanelsToDaeFile START ===\n  File: " + daeFile +
                     "\n  Panels: " + std::to_string(count));
    // emplace keeps the entry already there, so of two panels with the same safe name only the
    // first can be matched.
    for (int i = 0; i < count; ++i)
        keys.emplace(panelSafeName(core::fieldText(table[i].Name)), i);

    QFile file(QString::fromStdString(daeFile));
    if (!file.open(QIODevice::ReadOnly))
    {
        result.error = "ERROR in EmbedPanelsToDaeFile: cannot read " + daeFile;
        logLine(log, result.error);
        return result;
    }
    QByteArray bytes = file.readAll();
    file.close();
    // The mark is taken off here because editedText puts one in front again.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // The reader gets the same string that the edits index, so its offsets serve as positions in
    // text. They count characters of the QString, not bytes of the file.
    const QString text = QString::fromUtf8(bytes);
    bytes.clear();

    std::vector<Edit> edits;
    std::set<int> enhanced;
    int inserted = 0;
    QXmlStreamReader xml(text);
    std::vector<OpenNode> nodes; // open node elements, innermost last
    int depth = 0;
    qsizetype tokenStart = 0, extraStart = -1;
    int extraDepth = -1;
    bool extraIsPanelData = false;
    while (!xml.atEnd())
    {
        xml.readNext();
        // The reader's offset is exact after a tag's ">" (it runs ahead after text); a tag holds
        // no "<", so it starts at the last "<" before that.
        if (xml.isStartElement() || xml.isEndElement())
            tokenStart = text.lastIndexOf(QLatin1Char('<'), xml.characterOffset() - 1);
        if (xml.isStartElement())
        {
            // Raised before a start tag is handled and lowered after an end tag is, so both tags
            // of an element see the same depth.
            ++depth;
            const QStringView name = xml.name();
            if (name == u"node")
            {
                OpenNode node{depth, -1};
                const std::string id = xml.attributes().value(QStringLiteral("id")).toString().toStdString();
                if (!id.empty())
                {
                    ++result.nodesFound;
                    logLine(log, "  Node " + std::to_string(result.nodesFound) + ": id='" + id + "'");
                    // A roof id gets an empty key without being split, so digits at its end cannot
                    // match a panel.
                    const std::string key =
                        id.find("roof_polygon") != std::string::npos ? "" : safeKeyOf(id, log);
                    const auto match = keys.find(key);
                    if (key.empty())
                        logLine(log, "  SKIP: Non-panel node or no key in its id.");
                    else if (match == keys.end())
                        logLine(log, "  NO MATCH: safeKey '" + key + "' did not map to any panel.");
                    else
                    {
                        node.panelIndex = match->second;
                        ++result.panelNodesVisited;
                    }
                }
                // Nodes without an id or a match are stacked too. Otherwise their extras would be
                // taken for those of the panel node around them.
                nodes.push_back(node);
            }
            else if (name == u"extra" && !nodes.empty() && nodes.back().panelIndex >= 0 &&
                     depth == nodes.back().depth + 1)
            {
                // Only a direct child of a matched node gets here. Whether the extra goes is open
                // until its techniques have been seen, so its start is kept for the end tag.
                extraStart = tokenStart;
                extraDepth = depth;
                extraIsPanelData = false;
            }
            else if (name == u"technique" && extraDepth >= 0 && depth == extraDepth + 1 &&
                     xml.attributes()
                         .value(QStringLiteral("profile"))
                         .startsWith(QStringLiteral("solar_panel_")))
                extraIsPanelData = true;
        }
        else if (xml.isEndElement())
        {
            if (depth == extraDepth)
            {
                // One technique with the "solar_panel_" prefix marks the whole extra for removal,
                // which makes a repeated embedding replace the block and not add a second one.
                if (extraIsPanelData)
                {
                    Edit removal{extraStart, xml.characterOffset(), {}};
                    widenToLines(text, removal.from, removal.to);
                    edits.push_back(removal);
                }
                extraDepth = -1;
            }
            if (!nodes.empty() && nodes.back().depth == depth)
            {
                const OpenNode node = nodes.back();
                nodes.pop_back();
                if (node.panelIndex >= 0)
                {
                    // The block comes from the table entry, so two nodes with the same key both
                    // receive the same panel's data. blocks then counts 2 and distinctPanels 1.
                    std::vector<std::string> block;
                    AddPanelDataToStringList(&block, table[node.panelIndex], node.panelIndex);
                    edits.push_back(insertionBefore(text, tokenStart, block));
                    enhanced.insert(node.panelIndex);
                    ++inserted;
                }
            }
            --depth;
        }
    }
    // The loop also ends on a parse error. The edits collected so far are dropped and the file is
    // not written.
    if (xml.hasError())
    {
        result.error = "ERROR in EmbedPanelsToDaeFile: " + xml.errorString().toStdString() + " at line " +
                       std::to_string(xml.lineNumber());
        logLine(log, result.error);
        return result;
    }
    result.blocks = inserted;
    result.distinctPanels = static_cast<int>(enhanced.size());
    // A removal is recorded only inside a matched node, and the end of such a node adds an
    // insertion. No block therefore means no edit, and the write can be skipped.
    if (result.blocks > 0 && !platform::writeAtomically(daeFile, editedText(text, edits), result.error))
    {
        result.blocks = -1;
        result.error = "ERROR in EmbedPanelsToDaeFile: " + result.error;
        logLine(log, result.error);
        return result;
    }
    logLine(log, "\n=== EmbedPanelsToDaeFile SUMMARY ===\nNodes found: " + std::to_string(result.nodesFound) +
                     "\nPanel-like nodes visited: " + std::to_string(result.panelNodesVisited) +
                     "\nPanels enhanced: " + std::to_string(result.blocks));
    if (result.blocks == 0)
    {
        logLine(log,
                "HINT: If this is 0, check that node ids look like '..._<N>_<G>_geometry' and panel names "
                "like 'N/G'.");
        // No match is a warning and not a failure: blocks stays 0 and error stays empty.
        result.message = "WARNING: No panel data was embedded - check log for details";
    }
    else if (result.distinctPanels == count)
        result.message = "SUCCESS: Embedded data for all " + std::to_string(count) + " panels";
    else
        result.message = "PARTIAL: Embedded data for " + std::to_string(result.distinctPanels) + " of " +
                         std::to_string(count) + " panels";
    if (log)
        std::fflush(log);
    return result;
}

} // namespace mx::collada

int EmbedPanelsToDaeFile(const std::string& DaeFile)
{
    const mx::collada::EmbedResult result =
        mx::collada::embedPanelData(DaeFile, panels, NumPanelsCreated, SunGlobalLogfile);
    // A failure shows nothing on screen; its reason has gone to the log. A result of 0 goes on and
    // shows the warning.
    if (result.blocks < 0)
        return -1;
    SSetTextOv3W(result.message);
    ShowMessage(result.message);
    return result.blocks;
}
