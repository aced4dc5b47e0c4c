// The files beside a model: names, the customer text and the offset file.
#include "models/CompanionFiles.h"

#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "support/QtApp.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{

// A temporary HOME with the model state forgotten before and after, and the trace file of the
// run in it.
class CompanionFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::qtApp();
        Offset[0] = Offset[1] = Offset[2] = 0;
        m_oldTrace = fp_prt;
        m_traceFile = m_home.file("trace.txt");
        fp_prt = std::fopen(m_traceFile.c_str(), "w");
        m_work = m_home.makeFolder("Korvel_/TMP");
    }
    void TearDown() override
    {
        std::fclose(fp_prt);
        fp_prt = m_oldTrace;
        Offset[0] = Offset[1] = Offset[2] = 0;
    }
    std::string trace() const { return test::readFile(m_traceFile); }

    test::TempHome m_home;
    std::string m_work;
    std::string m_traceFile;
    std::FILE* m_oldTrace = nullptr;
};

TEST_F(CompanionFixture, NamesCustomerTextAndFlippedFlag)
{
    const std::string model = m_home.makeFolder("Site A") + "House_Flipped.obj";
    m_home.writeFile("Site A/customer.txt", "J. Smith\r\nMain Street 1");
    m_home.writeFile("Site A/House_Flipped.onc", "1 2 3 4 5 6\n");

    mx::models::readCompanionNames(model);
    EXPECT_EQ(Customer, "J. Smith\nMain Street 1\n");
    EXPECT_EQ(GlobalONCFileName, m_home.file("Site A/House_Flipped.onc")); // its own spelling
    EXPECT_EQ(TodeleteVerticesFile, m_home.file("Site A/House_Flipped_Todelete.txt"));
    EXPECT_TRUE(FLIPPED);

    const auto lower = mx::models::companionNamesOf(m_home.file("Other/house_flipped.obj"));
    EXPECT_FALSE(lower.flipped); // the word counts only as written
    EXPECT_EQ(lower.customer, "");
    EXPECT_EQ(lower.oncFile, m_home.file("Other/house_flipped.ONC"));
}

// "Customer.TXT" is read at every open before the window shows: a huge file is not read, and the
// user learns why there is no customer; a pipe or a device under its name counts as no file.
TEST_F(CompanionFixture, CustomerTextIsReadOnlyWhenSmallAndPlain)
{
    struct Case
    {
        std::string folder, says;
    };
    const Case cases[] = {
        {"big", (m_home.makeSparseFile("big/Customer.TXT", 1ULL << 30, "J. Smith\n"), "is too large")},
        {"pipe", (m_home.makeFifo("pipe/Customer.TXT"), "")},
        {"zero", (m_home.makeLinkToDevZero("zero/customer.txt"), "")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        const auto names = mx::models::companionNamesOf(m_home.file(c.folder + "/house.obj"));
        EXPECT_EQ(names.customer, "");
        if (c.says.empty())
            EXPECT_EQ(names.customerProblem, "");
        else
        {
            EXPECT_NE(names.customerProblem.find(c.says), std::string::npos) << names.customerProblem;
            EXPECT_NE(names.customerProblem.find("(File > Solar panels > Define Customer writes it anew)"),
                      std::string::npos)
                << names.customerProblem;
        }
    }
    m_home.writeFile("fits/Customer.TXT", std::string(mx::models::kMaxCustomerBytes - 1, 'a'));
    const auto fits = mx::models::companionNamesOf(m_home.file("fits/house.obj"));
    EXPECT_EQ(fits.customer.size(), mx::models::kMaxCustomerBytes);
    EXPECT_EQ(fits.customerProblem, "");
}

// ---- Offset -----------------------------------------------------------------------------------

struct OffsetCase
{
    const char* firstLine;
    bool clean;
    double x, y, z;
};

const OffsetCase kOffsetCases[] = {
    {"1000.5 2000.25 30\nignored 1 2 3\n", true, 1000.5, 2000.25, 30},
    {"1000.5,2000.25,30\n", true, 1000.5, 2000.25, 30}, // commas without blanks
    {"1000.5 , 2000.25,\t30\r\n", true, 1000.5, 2000.25, 30},
    {"\xEF\xBB\xBF+5 -6 7e1\n", true, 5, -6, 70}, // byte-order mark of a Windows editor
    {"100 200\n", true, 100, 200, 0},             // two numbers: z stays 0
    {"", true, 0, 0, 0},
    {"\n1 2 3\n", true, 0, 0, 0}, // only the first line counts
    {"x=100 y=200 z=5\n", false, 0, 0, 0},
    {"100 abc 5\n", false, 100, 0, 0},
    {"100 200 nan\n", false, 100, 200, 0},
    // Decimal commas give more numbers than x y z: refused whole rather than read as others.
    {"100,5 200,5 3\n", false, 0, 0, 0},
    {"700000,5 3550000,5 0\n", false, 0, 0, 0},
    {"1 2 3 4\n", false, 0, 0, 0},
    {"1 2 3 meters\n", false, 0, 0, 0}, // anything after x y z: refused whole
    {"700000 3550000 0 junk 99\n", false, 0, 0, 0},
    {"1 2 3 \t,\r\n", true, 1, 2, 3},      // separators after the numbers are no text
    {"1e308 3550000 0\n", false, 0, 0, 0}, // implausible coordinates
    {"700000 -2e9 0\n", false, 0, 0, 0},
    {"\x01\x02\xff\xfe garbage", false, 0, 0, 0},
};

TEST_F(CompanionFixture, OffsetFileTableGoodAndBad)
{
    const std::string model = m_home.makeFolder("m") + "model.obj";
    for (const auto& c : kOffsetCases)
    {
        SCOPED_TRACE(c.firstLine);
        const std::string file = m_home.writeFile("m/offset.txt", c.firstLine);
        Offset[0] = Offset[1] = Offset[2] = 99; // a previous model's offset
        EXPECT_EQ(mx::models::readModelOffset(model), file);
        EXPECT_DOUBLE_EQ(Offset[0], c.x);
        EXPECT_DOUBLE_EQ(Offset[1], c.y);
        EXPECT_DOUBLE_EQ(Offset[2], c.z);

        double offset[3];
        std::string problem;
        EXPECT_EQ(mx::models::readOffsetFile(file, offset, problem), c.clean);
        EXPECT_EQ(problem.empty(), c.clean);
        EXPECT_EQ(test::readFile(file), c.firstLine); // the input is never changed
    }
    EXPECT_NE(trace().find("m/offset.txt: the offset line \"x=100 y=200 z=5\""), std::string::npos);

    // Lines refused whole are handed to the caller to tell the user; other problems are traced only.
    struct Told
    {
        const char* firstLine;
        const char* refusal; // part of the text for the user; "" when none
    };
    const Told told[] = {{"700000,5 3550000,5 0\n", "more numbers than x y z"},
                         {"1e308 0 0\n", "implausible coordinate"},
                         {"700000 3550000 0 junk 99\n", "holds \"junk 99\" after x y z; no offset is taken"},
                         {"x=100 y=200 z=5\n", ""},
                         {"1 2 3\n", ""}};
    for (const Told& t : told)
    {
        SCOPED_TRACE(t.firstLine);
        m_home.writeFile("m/offset.txt", t.firstLine);
        std::string refused;
        mx::models::readModelOffset(model, &refused);
        EXPECT_EQ(refused.find(t.refusal) != std::string::npos, true) << refused;
        EXPECT_EQ(refused.empty(), *t.refusal == '\0') << refused;
    }
}

TEST_F(CompanionFixture, OffsetTxtBeforeZuzAnyCaseAndNoneGivesZero)
{
    const std::string model = m_home.makeFolder("m") + "Model.obj";
    const std::string zuz = m_home.writeFile("m/Model.ZUZ", "1 2 3\n");
    Offset[0] = 5;
    EXPECT_EQ(mx::models::readModelOffset(model), zuz);
    EXPECT_DOUBLE_EQ(Offset[2], 3);

    const std::string offsetTxt = m_home.writeFile("m/OFFSET.TXT", "10 20 30\n");
    EXPECT_EQ(mx::models::readModelOffset(model), offsetTxt);
    EXPECT_DOUBLE_EQ(Offset[0], 10);

    EXPECT_EQ(mx::models::readModelOffset(m_home.makeFolder("empty") + "b.obj"), "");
    EXPECT_DOUBLE_EQ(Offset[0], 0); // nothing of the previous model's offset is kept
    EXPECT_DOUBLE_EQ(Offset[1], 0);
    EXPECT_DOUBLE_EQ(Offset[2], 0);
}

// ---- Footprints -------------------------------------------------------------------------------

} // namespace
