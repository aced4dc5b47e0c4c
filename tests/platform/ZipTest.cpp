/*
 * Packs archives in a temporary home, reads them back and compares what lands on the disk with
 * what went in. An entry is a name, a source file or its contents, and a mode; packZip writes the
 * entries, inspectZip sums up their sizes and unpackZip puts them in a folder. The refusal tests
 * look at the result, the error text and the disk, since a refused archive must leave nothing
 * behind. The last two tests use unpackZipIntoNewFolder, which keeps a record in a work folder
 * while it runs, and removeUnfinishedUnpacks, which clears up from such records.
 */
#include "platform/Zip.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace mx::platform;
namespace fs = std::filesystem;

TEST(Zip, PacksAndUnpacksFoldersAndFiles)
{
    test::TempHome home;
    const std::string texture = home.writeFile("src/tex.jpg", std::string(100000, 'j'));
    const std::string zip = home.path() + "model.OBJ.ZIP";
    std::string error;
    // A name that ends in a slash, with neither source nor contents, makes a folder. The .obj
    // comes from memory and the picture from a file on disk.
    ASSERT_TRUE(packZip(
        zip,
        {{"house/", "", "", 0}, {"house/house.obj", "", "v 0 0 0\n", 0}, {"house/tex.jpg", texture, "", 0}},
        error))
        << error;

    std::vector<std::string> written;
    ASSERT_TRUE(unpackZip(zip, home.path() + "Unzipped/", error, &written)) << error;
    EXPECT_EQ(test::readFile(home.path() + "Unzipped/house/house.obj"), "v 0 0 0\n");
    EXPECT_EQ(test::readFile(home.path() + "Unzipped/house/tex.jpg"), std::string(100000, 'j'));
    // Three entries went in, but the list names files only, so "house/" is not counted.
    EXPECT_EQ(written.size(), 2u);
}

TEST(Zip, PicturesAreStoredAndTheRestDeflatedAtTheUsualLevel)
{
    test::TempHome home;
    std::string noise(200000, '\0');
    // A fixed formula gives the same bytes on each run. The cast keeps the low eight bits of the
    // shifted product: for i = 1 that is 2654435761 >> 13 = 324027, whose low byte is 187.
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    // The capital extension shows that the choice between storing and deflating ignores case. The
    // .png below comes from memory, so that choice goes by the entry's name and not by where its
    // bytes come from.
    const std::string texture = home.writeFile("src/tex.JPG", noise);
    std::string obj;
    for (int i = 0; i < 20000; ++i)
        obj += "v " + std::to_string(i) + " 1.5 2.25\n";
    const std::string zip = home.path() + "house.OBJ.ZIP";
    std::string error;
    ASSERT_TRUE(packZip(zip,
                        {{"house/", "", "", 0},
                         {"house/house.obj", "", obj, 0},
                         {"house/tex.JPG", texture, "", 0},
                         {"house/roof.png", "", noise, 0},
                         {"house/house.prj", "", "PROJCS[\"a\"]", 0}},
                        error))
        << error;

    // Another reader checks every entry's CRC and lists its method (0 stored, 8 deflated) and the
    // deflate option bits of its flags (0 the usual level, 2 the highest).
    const std::string script = "import zipfile, sys\n"
                               "z = zipfile.ZipFile(sys.argv[1])\n"
                               "print(z.testzip())\n"
                               "for i in z.infolist(): print(i.filename, i.compress_type, i.flag_bits & 6)\n";
    // The shell gets the script between single quotes, so the script itself must hold none. The
    // archive's path follows as sys.argv[1].
    const std::string command = "python3 -c '" + script + "' " + zip;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string listing;
    char buffer[256];
    // A line longer than the buffer arrives in pieces of at most 255 characters; appending them
    // joins it again.
    while (std::fgets(buffer, sizeof buffer, pipe))
        listing += buffer;
    // pclose waits for the command and gives its wait status, which is 0 only when Python ended
    // without an error.
    ASSERT_EQ(::pclose(pipe), 0) << listing;
    // The first line is the result of testzip(), None when no entry fails its check. The short
    // .prj is deflated too, so a small size does not lead to storing.
    EXPECT_EQ(listing, "None\n"
                       "house/ 0 0\n"
                       "house/house.obj 8 0\n"
                       "house/tex.JPG 0 0\n"
                       "house/roof.png 0 0\n"
                       "house/house.prj 8 0\n");
    // The text is 328890 bytes long, so the limit is 400000 + 82222 = 482222. With the text merely
    // stored, the archive would take more than 728890.
    EXPECT_LT(fs::file_size(zip), 2 * noise.size() + obj.size() / 4); // the text was deflated

    ASSERT_TRUE(unpackZip(zip, home.path() + "Unzipped/", error)) << error;
    EXPECT_EQ(test::readFile(home.path() + "Unzipped/house/tex.JPG"), noise);
    EXPECT_EQ(test::readFile(home.path() + "Unzipped/house/house.obj"), obj);
}

TEST(Zip, RefusesArchivesThatWouldWriteOutsideTheFolder)
{
    struct Case
    {
        const char* why;
        ZipEntry bad;
    };
    // packZip takes these names as they are, so the refusal has to come from unpacking. In the
    // link case the contents are the link's target and the mode marks the entry as a symbolic
    // link.
    const Case cases[] = {
        {"parent folder", {"../evil.txt", "", "x", 0}},
        {"parent folder deeper", {"a/../../evil.txt", "", "x", 0}},
        {"backslash parent", {"..\\evil.txt", "", "x", 0}},
        {"absolute path", {"/tmp/evil.txt", "", "x", 0}},
        {"drive letter", {"C:/evil.txt", "", "x", 0}},
        {"link", {"link", "", "/etc/passwd", S_IFLNK | 0777}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.why);
        test::TempHome home;
        const std::string zip = home.path() + "bad.zip";
        std::string error;
        // A harmless entry first: a refused archive must not leave even that behind.
        ASSERT_TRUE(packZip(zip, {{"good.txt", "", "fine", 0}, c.bad}, error)) << error;

        EXPECT_FALSE(unpackZip(zip, home.path() + "out/", error));
        EXPECT_NE(error.find("unsafe entry"), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(home.path() + "out/good.txt"));
        // From "out/" both "../evil.txt" and "a/../../evil.txt" lead to this one place, directly
        // in the home.
        EXPECT_FALSE(fs::exists(home.path() + "evil.txt"));
        EXPECT_FALSE(fs::exists(home.path() + "out/link"));
    }
}

TEST(Zip, ALinkAlreadyInTheTargetFolderDoesNotLeadOut)
{
    test::TempHome home;
    home.makeFolder("outside");
    home.makeFolder("out");
    // The entry "sub/evil.txt" is a plain relative name, so looking at names alone would let it
    // pass. Only the state of the folder on disk shows that "sub" leads elsewhere.
    fs::create_directory_symlink(home.path() + "outside", home.path() + "out/sub");
    const std::string zip = home.path() + "a.zip";
    std::string error;
    ASSERT_TRUE(packZip(zip, {{"sub/evil.txt", "", "x", 0}}, error)) << error;
    EXPECT_FALSE(unpackZip(zip, home.path() + "out/", error));
    EXPECT_FALSE(fs::exists(home.path() + "outside/evil.txt"));
}

TEST(Zip, DamagedArchiveIsAFailureNotACrash)
{
    test::TempHome home;
    // The text begins with the signature of a local file header, so looking at the first four
    // bytes is not enough to tell that the archive is unusable.
    const std::string zip = home.writeFile("broken.zip", "PK\x03\x04 this is not an archive");
    std::string error;
    EXPECT_FALSE(unpackZip(zip, home.path() + "out/", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(unpackZip(home.path() + "missing.zip", home.path() + "out/", error));
}

TEST(Zip, FailedPackLeavesTheOldArchive)
{
    test::TempHome home;
    const std::string zip = home.writeFile("keep.zip", "old");
    std::string error;
    // The source file does not exist, so packing fails after a target that already exists was
    // named. That target must still hold its old bytes.
    EXPECT_FALSE(packZip(zip, {{"a.txt", home.path() + "missing-source", "", 0}}, error));
    EXPECT_EQ(test::readFile(zip), "old");
}

TEST(Zip, PackingReportsProgressAndCanBeCancelled)
{
    test::TempHome home;
    const std::string big = home.writeFile("big.bin", std::string(4 << 20, 'x'));
    std::string error;
    // Starts at a value no percentage has, so a callback that is never called fails the check
    // below.
    int last = -1;
    ASSERT_TRUE(packZip(home.path() + "a.zip", {{"big.bin", big, "", 0}}, error,
                        [&](int percent)
                        {
                            last = percent;
                            return true;
                        }));
    EXPECT_EQ(last, 100);
    // The callback's return value decides whether packing goes on. False at the first report ends
    // it with this exact error text and leaves no partial archive.
    EXPECT_FALSE(packZip(home.path() + "b.zip", {{"big.bin", big, "", 0}}, error, [](int) { return false; }));
    EXPECT_EQ(error, "Cancelled");
    EXPECT_FALSE(fs::exists(home.path() + "b.zip"));
}

// A link standing where the destination folder should be must not carry the archive elsewhere
// (for example a link "Unzipped" beside a received archive, pointing at the user's home).
TEST(Zip, DestinationThatIsALinkIsRefused)
{
    test::TempHome home;
    // The archive holds an entry of the same name, so an overwrite through the link would change
    // "mine"; m.obj would show up as a new file.
    const std::string victim = home.writeFile("victim/.profile", "mine");
    fs::create_directory_symlink(home.path() + "victim", home.path() + "Unzipped");
    const std::string zip = home.path() + "m.obj.zip";
    std::string error;
    ASSERT_TRUE(packZip(zip, {{".profile", "", "evil", 0}, {"m.obj", "", "v 0 0 0\n", 0}}, error)) << error;
    // Both spellings matter: with a slash at the end, a path lookup follows the link and sees the
    // folder behind it, not the link itself.
    for (const char* dest : {"Unzipped", "Unzipped/"})
    {
        SCOPED_TRACE(dest);
        EXPECT_FALSE(unpackZip(zip, home.path() + dest, error));
        EXPECT_EQ(test::readFile(victim), "mine");
        EXPECT_FALSE(fs::exists(home.path() + "victim/m.obj"));
    }
}

TEST(Zip, SizesAreKnownBeforeUnpackingAndProgressCanStop)
{
    test::TempHome home;
    const std::string zip = home.path() + "big.zip";
    std::string error;
    ASSERT_TRUE(packZip(zip,
                        {{"a/", "", "", 0},
                         {"a/one.bin", "", std::string(300000, '1'), 0},
                         {"two.bin", "", std::string(700000, '2'), 0}},
                        error))
        << error;
    ZipContents contents;
    ASSERT_TRUE(inspectZip(zip, contents, error)) << error;
    // 300000 + 700000 bytes; the folder entry adds nothing to the bytes or to the number of files.
    EXPECT_EQ(contents.unpackedBytes, 1000000u);
    EXPECT_EQ(contents.files, 2u);

    std::vector<int> seen;
    ASSERT_TRUE(unpackZip(zip, home.path() + "all/", error, nullptr,
                          [&](int percent)
                          {
                              seen.push_back(percent);
                              return true;
                          }))
        << error;
    ASSERT_FALSE(seen.empty());
    // Reports may repeat a percentage but must not go back, and the last one is 100.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), 100);

    // Stopped at a quarter: false, and the entry being written never reaches its place.
    EXPECT_FALSE(
        unpackZip(zip, home.path() + "part/", error, nullptr, [](int percent) { return percent < 25; }));
    // Unpacking words its stop differently from packing, whose error is "Cancelled".
    EXPECT_NE(error.find("stopped"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(home.path() + "part/two.bin"));
}

// What unpacking takes on the disk: every file whole blocks, every folder (stated or implied by
// the names) a block, so a flood of one-byte files costs what it really costs.
TEST(Zip, SmallFilesTakeWholeBlocksOnTheDisk)
{
    test::TempHome home;
    std::vector<ZipEntry> entries{{"empty.txt", "", "", 0}, {"d/", "", "", 0}};
    // The names lie in "d/e/", a folder with no entry of its own, so it has to be worked out from
    // the names.
    for (int i = 0; i < 100; ++i)
        entries.push_back({"d/e/" + std::to_string(i) + ".txt", "", "x", 0});
    const std::string zip = home.path() + "flood.zip";
    std::string error;
    ASSERT_TRUE(packZip(zip, entries, error)) << error;
    ZipContents contents;
    // The last argument is the block size used for diskBytes. With 4096 the sum is 102 * 4096 =
    // 417792, although the contents are only 100 bytes; with 1024 it is 104448.
    ASSERT_TRUE(inspectZip(zip, contents, error, 4096)) << error;
    EXPECT_EQ(contents.unpackedBytes, 100u);
    EXPECT_EQ(contents.files, 101u);
    EXPECT_EQ(contents.folders, 2u);                    // "d" and "d/e"
    EXPECT_EQ(contents.diskBytes, (100u + 2u) * 4096u); // the empty file takes no block
    ASSERT_TRUE(inspectZip(zip, contents, error, 1024)) << error;
    EXPECT_EQ(contents.diskBytes, (100u + 2u) * 1024u);
}

// The stored size of an entry is checked while it unpacks, so an archive that understates its
// sizes cannot fill the disk past what was checked before unpacking.
TEST(Zip, EntryLargerThanItsStatedSizeIsRefused)
{
    test::TempHome home;
    const std::string zip = home.path() + "liar.zip";
    std::string error;
    ASSERT_TRUE(packZip(zip, {{"zeros.bin", "", std::string(1 << 20, '\0'), 0}}, error)) << error;
    // The uncompressed size stands at offset 22 of the local header and 24 of the central one.
    std::string bytes = test::readFile(zip);
    // The length is given because the text holds zero bytes; without it the string would end after
    // the first byte. The lowest byte comes first, so this reads as 16.
    const std::string small("\x10\x00\x00\x00", 4); // 16 bytes
    // The archive has a single entry, so its local header starts at byte 0 and the offset counts
    // from the start of the file. Four bytes replace four, so nothing after them moves.
    bytes.replace(22, 4, small);
    const auto central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    bytes.replace(central + 24, 4, small);
    home.writeFile("liar.zip", bytes);

    ZipContents contents;
    // Inspection goes by the stated sizes and accepts the 16 bytes. Only unpacking, which meets
    // the real 1048576, can notice the difference.
    ASSERT_TRUE(inspectZip(zip, contents, error)) << error;
    EXPECT_EQ(contents.unpackedBytes, 16u);
    EXPECT_FALSE(unpackZip(zip, home.path() + "out/", error));
    EXPECT_NE(error.find("more than the archive states"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(home.path() + "out/zeros.bin"));
}

TEST(Zip, EachUnpackGetsANewFolderOfItsOwn)
{
    test::TempHome home;
    const std::string work = home.makeFolder("work");
    std::string error;
    const std::string first = home.path() + "first.zip", second = home.path() + "second.zip";
    ASSERT_TRUE(packZip(first, {{"a/one.obj", "", "1", 0}}, error)) << error;
    ASSERT_TRUE(packZip(second, {{"b/two.obj", "", "2", 0}}, error)) << error;
    // The new folder is made in the home with this prefix, and its record is kept in work. The
    // result is the folder's path with a slash at the end, or an empty text on failure.
    const std::string a = unpackZipIntoNewFolder(first, home.path(), "Unzipped_", work, error);
    const std::string b = unpackZipIntoNewFolder(second, home.path(), "Unzipped_", work, error);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty()) << error;
    EXPECT_NE(a, b);
    EXPECT_EQ(test::readFile(a + "a/one.obj"), "1");
    EXPECT_FALSE(fs::exists(b + "a/one.obj"));
    EXPECT_EQ(test::readFile(b + "b/two.obj"), "2");
    EXPECT_TRUE(fs::is_empty(work)); // finished unpacks leave no record

    // A refused archive leaves no folder behind.
    ASSERT_TRUE(packZip(first, {{"../x", "", "1", 0}}, error)) << error;
    EXPECT_EQ(unpackZipIntoNewFolder(first, home.path(), "Unzipped_", work, error), "");
    // Each comparison adds 0 or 1; rfind with position 0 matches only at the start of the name.
    // The two folders are those of a and b, so a third would be left from the refused archive.
    size_t folders = 0;
    for (const auto& entry : fs::directory_iterator(home.path()))
        folders += entry.path().filename().string().rfind("Unzipped_", 0) == 0;
    EXPECT_EQ(folders, 2u);
}

// A run killed while unpacking leaves a partly filled folder and its record; the next start
// removes both, while an unpack still running (its record locked) and a record naming some other
// folder are left alone.
TEST(Zip, UnfinishedUnpacksOfKilledRunsAreRemoved)
{
    test::TempHome home;
    const std::string work = home.makeFolder("work");
    const std::string zip = home.path() + "m.zip";
    std::string error;
    // Two entries of 2 MiB each: the first fills the progress up to 50 percent, so a stop at 60
    // falls in the second.
    ASSERT_TRUE(packZip(
        zip, {{"a.bin", "", std::string(2 << 20, 'a'), 0}, {"b.bin", "", std::string(2 << 20, 'b'), 0}},
        error))
        << error;
    // The child leaves through _exit on both ways out. That skips destructors, so its copy of home
    // cannot remove the folder that the parent still needs.
    const pid_t child = ::fork();
    if (child == 0)
    {
        std::string childError;
        unpackZipIntoNewFolder(zip, home.path(), "Unzipped_", work, childError,
                               [](int percent)
                               {
                                   if (percent >= 60)
                                       ::_exit(9); // killed in the middle of the second entry
                                   return true;
                               });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Status 9 proves that the child ended in the callback; a finished unpack would have given 0.
    ASSERT_EQ(WEXITSTATUS(status), 9);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(home.path()))
        if (entry.path().filename().string().rfind("Unzipped_", 0) == 0)
            left.push_back(entry.path().string());
    ASSERT_EQ(left.size(), 1u);
    ASSERT_FALSE(fs::is_empty(work));

    // A record that names another folder (not the one made for it) never removes that folder.
    const std::string keep = home.makeFolder("keep");
    // The record is named after "Unzipped_forged" but points at "keep", and this mismatch must
    // protect the folder.
    home.writeFile("work/Unzipped_forged.unpacking", keep + "\n1 2\n");

    // While an unpack of this process runs, its own record is not taken for a leftover.
    int removedMeanwhile = -1;
    const std::string running = unpackZipIntoNewFolder(zip, home.path(), "Unzipped_", work, error,
                                                       [&](int percent)
                                                       {
                                                           if (percent >= 50 && removedMeanwhile < 0)
                                                               removedMeanwhile =
                                                                   removeUnfinishedUnpacks(work);
                                                           return true;
                                                       });
    ASSERT_FALSE(running.empty()) << error;
    EXPECT_EQ(removedMeanwhile, 1); // the killed run's folder only
    EXPECT_FALSE(fs::exists(left[0]));
    EXPECT_TRUE(fs::exists(keep));
    EXPECT_EQ(test::readFile(running + "b.bin").size(), 2u << 20);
    // The work folder ends up empty, so the forged record is dropped as well, although the folder
    // it names stays.
    EXPECT_TRUE(fs::is_empty(work));
}
