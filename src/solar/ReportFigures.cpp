/*
 * Reads the summary CSV back into rows and adds them up into the figures the report shows.
 * summaryRows cuts the text into records, and reportFigures draws its numbers from them through
 * SummaryRow's accessors, which give an empty text or zero for a missing cell, so a short row does
 * no harm. The column numbers used here must match the order in which the CSV is written. The
 * remaining functions choose short texts and names for the page and keep no state.
 */
#include "solar/ReportFigures.h"

#include "core/Numbers.h"
#include "platform/TextCodec.h"
#include "platform/TextUtil.h"
#include "solar/HtmlText.h"

#include <QDateTime>

#include <algorithm>
#include <filesystem>

namespace mx::solar
{

const std::string& SummaryRow::field(size_t i) const
{
    // Static because the function returns a reference, which must stay valid after a call with an
    // index past the last field.
    static const std::string kEmpty;
    return i < fields.size() ? fields[i] : kEmpty;
}

double SummaryRow::number(size_t i) const
{
    return core::leadingNumber(field(i), 0.0);
}

long long SummaryRow::integer(size_t i) const
{
    return core::leadingInteger(field(i), 0);
}

std::vector<SummaryRow> summaryRows(const std::vector<std::string>& lines)
{
    std::string text;
    // The line ends go back in before parsing, so a quoted field that spans several lines is read
    // as one record.
    for (const std::string& line : lines)
        text.append(line).push_back('\n');
    std::vector<std::vector<std::string>> records = platform::csvRecords(text);
    std::vector<SummaryRow> rows;
    // Without the test, size() - 1 would wrap round to a huge number for an empty text.
    rows.reserve(records.empty() ? 0 : records.size() - 1);
    for (size_t i = 1; i < records.size(); ++i)
        rows.push_back(SummaryRow{std::move(records[i])});
    return rows;
}

double powerCell_kW(double cell)
{
    // 450 gives 0.45, while 0.45 stays as it is; exactly 100 still counts as kilowatts.
    return cell > 100 ? cell / 1000.0 : cell;
}

ReportFigures reportFigures(const std::vector<SummaryRow>& rows)
{
    ReportFigures f;
    f.minEnergy = 999999.0;
    bool any = false;
    for (const SummaryRow& row : rows)
    {
        // Incomplete rows add nothing to the sums but still count in panelCount, by which the
        // averages are divided.
        if (!row.complete())
            continue;
        any = true;
        const double annual = row.number(21);
        f.minEnergy = std::min(f.minEnergy, annual);
        f.maxEnergy = std::max(f.maxEnergy, annual);
        f.totalPower += powerCell_kW(row.number(6));
        f.totalAnnual += annual;
        f.totalShadedHours += row.integer(24);
        f.totalShadingLoss += row.number(23);
        f.totalDirectSunHours += row.integer(25);
        for (int m = 0; m < 12; ++m)
            f.monthly[m] += row.number(static_cast<size_t>(9 + m));
    }
    if (!any)
        f.minEnergy = 0;
    f.panelCount = static_cast<int>(rows.size());
    if (f.panelCount > 0)
    {
        f.avgShadedHours = static_cast<double>(f.totalShadedHours) / f.panelCount;
        f.avgDirectSunHours = static_cast<double>(f.totalDirectSunHours) / f.panelCount;
        f.systemAverage = f.totalAnnual / f.panelCount;
    }
    if (f.totalDirectSunHours > 0)
        f.shadedPercent =
            static_cast<double>(f.totalShadedHours) / static_cast<double>(f.totalDirectSunHours) * 100;
    // The energy the shade took, as a share of what the panels would have made without it.
    if (f.totalAnnual + f.totalShadingLoss > 0)
        f.shadingLossPercent = f.totalShadingLoss / (f.totalAnnual + f.totalShadingLoss) * 100;
    f.specificYield = f.totalPower > 0 ? f.totalAnnual / f.totalPower : 0;
    f.energyRange = f.maxEnergy - f.minEnergy;
    // With an average of 500 kWh the threshold is 15 kWh, so a range of 12 gives every row the
    // same colour. Without rows both values are 0 and the flag stays false.
    f.minimumSignificantVariation = 0.03 * f.systemAverage;
    f.useUniformColoring = f.energyRange < f.minimumSignificantVariation;
    return f;
}

const char* shadingMethodText(bool onlyCenter)
{
    return onlyCenter ? "Single-point" : "Multi-point (4 corners + center)";
}

const char* inverterText(int optimizerType)
{
    return optimizerType != 0 ? "Power optimizer" : "String inverter";
}

bool isBifacialModule(const std::vector<ModuleFacts>& modules, const std::string& type)
{
    for (const ModuleFacts& m : modules)
        if (m.type == type)
            return m.bifacialFactor_percent > 0;
    return false;
}

std::string projectName(const ReportContext& context, const std::string& csvPath)
{
    // Control characters go first, so a name made only of them and blanks falls through to the
    // model's file name.
    const std::string customer = platform::trim(platform::withoutControlCharacters(context.customer));
    if (!customer.empty())
        return customer;
    const std::string model = std::filesystem::path(context.modelFile).stem().string();
    return !model.empty() ? model : std::filesystem::path(csvPath).stem().string();
}

std::string localMinuteText()
{
    return QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm").toStdString();
}

} // namespace mx::solar
