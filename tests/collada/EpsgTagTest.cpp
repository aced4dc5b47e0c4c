/*
 * Checks the EPSG code and the project offset that are kept as extra elements in the asset of a
 * Collada file. Short text pieces are joined into whole documents, written to a temporary home,
 * changed by the embed functions, then compared with the expected text and read back with
 * GetEPSGFromDAE or projectOffsetOf. A reading of -1 means that no code was found, and nullopt
 * that no offset was. The last test hands over files too large or endless to be read and runs in a
 * child process with little memory to spare.
 */
#include "collada/EpsgTag.h"

#include "collada/ColladaShift.h"
#include "collada/PanelRecordsReader.h"
#include "support/MemoryLimit.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

// The pieces end with a line end, so they can be joined directly; the root element opened here is
// closed at the end of kBody.
const std::string kHead =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n";
const std::string kAsset = "  <asset>\n"
                           "    <unit name=\"meter\" meter=\"1\"/>\n"
                           "    <up_axis>Z_UP</up_axis>\n"
                           "  </asset>\n";
// Begins with a library element, which is where a new asset has to go when kAsset is left out of
// the document.
const std::string kBody = "  <library_geometries>\n"
                          "  </library_geometries>\n"
                          "  <scene>\n"
                          "    <instance_visual_scene url=\"#Scene\"/>\n"
                          "  </scene>\n"
                          "</COLLADA>\n";

// The expected tag text for a code, which stands in it twice: as the bare number that is read back
// and in the description. The four blanks fit a child of the asset in kAsset.
std::string tag(int code)
{
    const std::string c = std::to_string(code);
    return "    <extra id=\"epsg_data\">\n"
           "      <technique profile=\"GIS\">\n"
           "        <epsg_code>" +
           c +
           "</epsg_code>\n"
           "        <description>EPSG:" +
           c +
           "</description>\n"
           "      </technique>\n"
           "    </extra>\n";
}

// Expects bare line feeds; a text that already had carriage returns would get them doubled.
std::string withCrLf(const std::string& text)
{
    std::string out;
    for (const char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

size_t count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

} // namespace

TEST(EpsgTag, WrittenBeforeAssetEndKeepingBomAndLineEnds)
{
    test::TempHome home;
    struct Case
    {
        const char* name;
        std::string before;
        std::string after;
    };
    // kAsset with the tag placed between its last child and its end tag; it has to be kept in step
    // with kAsset by hand.
    const std::string assetWithTag =
        "  <asset>\n    <unit name=\"meter\" meter=\"1\"/>\n    <up_axis>Z_UP</up_axis>\n" + tag(32636) +
        "  </asset>\n";
    // In the third case the expected text is converted as a whole, tag included, so the inserted
    // lines must take over the line ends of the file. In the second the byte-order mark must stay
    // in front of everything.
    const Case cases[] = {
        {"plain.dae", kHead + kAsset + kBody, kHead + assetWithTag + kBody},
        {"bom.dae", "\xEF\xBB\xBF" + kHead + kAsset + kBody, "\xEF\xBB\xBF" + kHead + assetWithTag + kBody},
        {"crlf.dae", withCrLf(kHead + kAsset + kBody), withCrLf(kHead + assetWithTag + kBody)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = home.writeFile(c.name, c.before);
        // Read before the write, so that the code found afterwards can only come from the
        // embedding.
        EXPECT_EQ(GetEPSGFromDAE(path), -1);
        std::string error;
        ASSERT_TRUE(EmbedEPSGInDAE(path, 32636, error)) << error;
        EXPECT_EQ(test::readFile(path), c.after);
        EXPECT_EQ(GetEPSGFromDAE(path), 32636);
    }
}

TEST(EpsgTag, ReplacesAnEarlierTagSoOnlyOneRemains)
{
    test::TempHome home;
    const std::string path = home.writeFile("m.dae", kHead + kAsset + kBody);
    std::string error;
    ASSERT_TRUE(EmbedEPSGInDAE(path, 32636, error)) << error;
    // Taken after the first write, not before it: the second write must find the tag it left and
    // put the same bytes back.
    const std::string once = test::readFile(path);
    ASSERT_TRUE(EmbedEPSGInDAE(path, 32636, error)) << error;
    EXPECT_EQ(test::readFile(path), once); // writing the same code again changes nothing

    ASSERT_TRUE(EmbedEPSGInDAE(path, 6991, error)) << error;
    const std::string text = test::readFile(path);
    // The id stands once in each tag, in the start tag of the extra, so this number is the number
    // of tags.
    EXPECT_EQ(count(text, "epsg_data"), 1u);
    EXPECT_EQ(GetEPSGFromDAE(path), 6991);
    // Comparing the full text also shows that taking out the old tag leaves no empty line and no
    // stray end tag behind.
    EXPECT_EQ(text, kHead +
                        "  <asset>\n    <unit name=\"meter\" meter=\"1\"/>\n    <up_axis>Z_UP</up_axis>\n" +
                        tag(6991) + "  </asset>\n" + kBody);
}

TEST(EpsgTag, NewAssetGoesBeforeLibraryOrSceneOrAfterTheRoot)
{
    test::TempHome home;
    // An asset made for the tag alone: it holds no unit and no up axis, as the file gave none.
    const std::string asset = "  <asset>\n" + tag(2039) + "  </asset>\n";
    // The scene stands before a library here, so the asset must go before whichever of the two
    // comes first and not simply before the first library.
    const std::string sceneFirst = "  <scene>\n  </scene>\n  <library_nodes/>\n</COLLADA>\n";
    struct Case
    {
        const char* name;
        std::string before;
        std::string after;
    };
    // The schema puts the asset first among the children of the root, so each expected text has it
    // directly after the root's start tag. In the bare case there is no child to go before, and
    // the end of that start tag is the only hint.
    const Case cases[] = {
        {"library.dae", kHead + kBody, kHead + asset + kBody},
        {"scene.dae", kHead + sceneFirst, kHead + asset + sceneFirst},
        {"bare.dae", kHead + "</COLLADA>\n", kHead + asset + "</COLLADA>\n"},
        // A root start tag over two lines: the asset goes after its end, not inside it.
        {"tworoot.dae", "<COLLADA\n  version=\"1.4.1\">\n</COLLADA>\n",
         "<COLLADA\n  version=\"1.4.1\">\n" + asset + "</COLLADA>\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = home.writeFile(c.name, c.before);
        std::string error;
        ASSERT_TRUE(EmbedEPSGInDAE(path, 2039, error)) << error;
        EXPECT_EQ(test::readFile(path), c.after);
        EXPECT_EQ(GetEPSGFromDAE(path), 2039);
    }
}

TEST(EpsgTag, FileOnOneLineStaysValidCollada)
{
    test::TempHome home;
    // There is no line end at all, so an insertion that put the tag before or after the whole line
    // would land outside the root element.
    const std::string oneLine =
        "<COLLADA version=\"1.4.1\"><asset><up_axis>Z_UP</up_axis></asset><scene/></COLLADA>";
    const std::string path = home.writeFile("one.dae", oneLine);
    std::string error;
    ASSERT_TRUE(EmbedEPSGInDAE(path, 32636, error)) << error;
    const std::string text = test::readFile(path);
    // The tag lines stand between the asset's content and its end, inside the root element.
    EXPECT_EQ(text, "<COLLADA version=\"1.4.1\"><asset><up_axis>Z_UP</up_axis>\n" + tag(32636) +
                        "</asset><scene/></COLLADA>");
    EXPECT_EQ(GetEPSGFromDAE(path), 32636);
}

TEST(EpsgTag, NotColladaOrMissingGivesMinusOneAndIsLeftAlone)
{
    test::TempHome home;
    // It does hold an asset element, so finding one is not enough: the root has to be COLLADA for
    // the file to be changed.
    const std::string notCollada = "<html><asset></asset></html>\n";
    const std::string path = home.writeFile("page.dae", notCollada);
    std::string error;
    EXPECT_FALSE(EmbedEPSGInDAE(path, 32636, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(test::readFile(path), notCollada);
    EXPECT_EQ(GetEPSGFromDAE(path), -1);
    EXPECT_EQ(GetEPSGFromDAE(home.file("missing.dae")), -1);
    EXPECT_FALSE(EmbedEPSGInDAE(home.file("missing.dae"), 32636, error));
    // A failed embedding must not create the file it was asked to change.
    EXPECT_FALSE(test::fileExists(home.file("missing.dae")));
}

TEST(EpsgTag, ReadsOnlyAnIntegerCodeInsideTheGisTechnique)
{
    test::TempHome home;
    struct Case
    {
        // Used only to label a failure; the cases all write the same file r.dae, each over the one
        // before.
        const char* name;
        std::string extra;
        int expected;
    };
    // Blanks around the number are accepted, but the extra's id and the technique's profile must
    // both match, and the end tag must follow on the number's own line. Zero is a code like others
    // and differs from none. The negative case is -5 because -1 could not be told from a missing
    // code.
    const Case cases[] = {
        {"blanks",
         "<extra id=\"epsg_data\">\n<technique profile=\"GIS\">\n<epsg_code> 32636 "
         "</epsg_code>\n</technique>\n</extra>\n",
         32636},
        {"letters",
         "<extra id=\"epsg_data\">\n<technique "
         "profile=\"GIS\">\n<epsg_code>UTM</epsg_code>\n</technique>\n</extra>\n",
         -1},
        {"other technique",
         "<extra id=\"epsg_data\">\n<technique "
         "profile=\"MAX\">\n<epsg_code>32636</epsg_code>\n</technique>\n</extra>\n",
         -1},
        {"other extra",
         "<extra id=\"notes\">\n<technique "
         "profile=\"GIS\">\n<epsg_code>32636</epsg_code>\n</technique>\n</extra>\n",
         -1},
        {"split value",
         "<extra id=\"epsg_data\">\n<technique "
         "profile=\"GIS\">\n<epsg_code>32636\n</epsg_code>\n</technique>\n</extra>\n",
         -1},
        {"zero", tag(0), 0},
        {"negative", tag(-5), -5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The extra is put into an asset of its own with a complete body after it, so the cases
        // differ in nothing but the extra.
        const std::string path =
            home.writeFile("r.dae", kHead + "<asset>\n" + c.extra + "</asset>\n" + kBody);
        EXPECT_EQ(GetEPSGFromDAE(path), c.expected);
    }
    // Zero and negative codes are written as given.
    const std::string path = home.writeFile("w.dae", kHead + kAsset + kBody);
    std::string error;
    ASSERT_TRUE(EmbedEPSGInDAE(path, -5, error));
    EXPECT_EQ(GetEPSGFromDAE(path), -5);
    ASSERT_TRUE(EmbedEPSGInDAE(path, 0, error));
    EXPECT_EQ(GetEPSGFromDAE(path), 0);
}

// The frame record beside the EPSG tag: read back to the last bit, one record however often it is
// written, the EPSG tag left alone; a file without an asset or without a record gives none.
TEST(FrameTag, RecordsTheOffsetBesideTheEpsgTagAndReadsItBackExactly)
{
    test::TempHome home;
    // CRLF line ends are used here so that the record's own lines can be checked for them further
    // down.
    const std::string path = home.writeFile("m.dae", withCrLf(kHead + kAsset + kBody));
    EXPECT_EQ(mx::collada::projectOffsetOf(path), std::nullopt);
    std::string error;
    ASSERT_TRUE(EmbedEPSGInDAE(path, 32636, error)) << error;
    // A first record with other numbers, so the next write has something to replace; a leftover
    // would show in the count and could be read back instead.
    ASSERT_TRUE(mx::collada::embedFrameTag(path, {1.0, 2.0, 3.0}, error)) << error;
    // Numbers that a short form would spoil: with six decimals 700000.123456789 would come back as
    // 700000.123457 and fail the exact comparison below.
    const std::array<double, 3> offset{700000.123456789, 3550000.1, -0.1};
    ASSERT_TRUE(mx::collada::embedFrameTag(path, offset, error)) << error;
    const std::string text = test::readFile(path);
    EXPECT_EQ(count(text, "frame_data"), 1u);
    // If the two counts are equal, no line feed stands without its carriage return.
    EXPECT_EQ(count(text, "\n"), count(text, "\r\n")); // the file's own line ends
    EXPECT_LT(text.find("<project_offset>"), text.find("</asset>"));
    EXPECT_EQ(mx::collada::projectOffsetOf(path), offset);
    // The frame record was written twice after the EPSG tag, so this shows that replacing the one
    // extra does not take the other with it.
    EXPECT_EQ(GetEPSGFromDAE(path), 32636);

    // Unlike the EPSG embedding, the frame record makes no asset of its own: without one the call
    // fails and the file keeps its bytes.
    const std::string noAsset = home.writeFile("n.dae", kHead + kBody);
    EXPECT_FALSE(mx::collada::embedFrameTag(noAsset, offset, error));
    EXPECT_EQ(test::readFile(noAsset), kHead + kBody);
    // Only the middle number is bad, and still the whole offset is refused rather than returned
    // with a part missing.
    const std::string bad = home.writeFile(
        "b.dae", kHead +
                     "  <asset>\n    <extra id=\"frame_data\"><technique profile=\"GIS\"><project_offset>1 "
                     "x 3</project_offset></technique></extra>\n  </asset>\n" +
                     kBody);
    EXPECT_EQ(mx::collada::projectOffsetOf(bad), std::nullopt);
}

// A Collada file was read whole for its tags and for the coordinate shift, as far as it went: the
// model of a received folder leading to /proc read on without end, a sparse one of 3 GB took 3 GB
// (and twice that as lines), and a UTF-16 panel file was read whole likewise. Each is read no
// further than the size it claims and within a bound, in a process that could not take more: no
// tag is found, none is written, nothing is shifted and no panel is read; the file stays.
TEST(EpsgTag, FilePastItsBoundIsNeitherReadNorChanged)
{
    test::TempHome home;
    const std::string endless = home.file("endless.dae");
    // The link leads to a file that claims a size of 0 bytes and yet delivers data, so a check of
    // the size alone would let it through.
    std::filesystem::create_symlink("/proc/self/pagemap", endless);
    // 3 shifted by 30 is 3221225472 bytes, three times the bound of 1073741824. The text holds a
    // tag with code 25832, so a reading of -1 shows that the file was refused and not that it had
    // nothing to find.
    const std::string huge = home.makeSparseFile("huge.dae", 3ULL << 30, kHead + tag(25832));
    // FF FE is the byte-order mark of little-endian UTF-16, which sends the panel reader down its
    // path for such files.
    const std::string utf16 = home.makeSparseFile("utf16.dae", 3ULL << 30, "\xFF\xFE<\0C\0");
    // In this style the child starts the test program anew and runs this test again up to the exit
    // check, instead of going on from a bare fork, so the files above are made in the child too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The memory limit is set in the child alone and allows 512 MiB more, too little to take in 3
    // GB. Failed expectations in the child do not reach the parent's results, so they are turned
    // into the exit code: 0 when none failed, else 1. The messages are compared in full because a
    // refusal for running out of memory would also return false.
    EXPECT_EXIT(
        {
            test::limitAddressSpaceGrowth(std::size_t(512) << 20);
            std::string error;
            EXPECT_EQ(GetEPSGFromDAE(endless), -1);
            EXPECT_EQ(mx::collada::epsgCodeOf(huge), -1);
            EXPECT_FALSE(EmbedEPSGInDAE(huge, 32636, error));
            EXPECT_EQ(error, "Can not read " + huge +
                                 ": it is too large: 3221225472 bytes, at most 1073741824 bytes "
                                 "are read");
            EXPECT_FALSE(EmbedEPSGInDAE(endless, 32636, error));
            EXPECT_EQ(error, "Can not read " + endless +
                                 ": it reads on past the 0 bytes it claims to hold, as no plain file does");
            const mx::collada::ShiftOutcome shifted = mx::collada::shiftDae(huge, 1, 1, 1, nullptr);
            EXPECT_FALSE(shifted.modified);
            EXPECT_EQ(shifted.error, "The DAE file " + huge +
                                         " is too large: 3221225472 bytes, at most 1073741824 "
                                         "bytes are read");
            static PANEL table[MAX_PANELS];
            int count = 0;
            EXPECT_EQ(mx::collada::readPanelsFromDae(utf16, "", table, count).added, 0);
            EXPECT_EQ(std::filesystem::file_size(huge), 3ULL << 30);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
