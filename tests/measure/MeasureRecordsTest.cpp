// The billboard record allocator and the appending text writer of measurements.
#include "measure/MeasureRecords.h"
#include "measure/MeasureTexts.h"
#include "view/Billboards.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

TEST(MeasureRecords, BillboardRecordStartsWithAll224BytesZero)
{
    std::unique_ptr<BILLBOARD_DATA> data(Alloc_Billboard_Data());
    ASSERT_NE(data, nullptr);
    const unsigned char zero[sizeof(BILLBOARD_DATA)] = {};
    EXPECT_EQ(std::memcmp(data.get(), zero, sizeof zero), 0);
    EXPECT_EQ(data->imagePtr, nullptr);
}

TEST(MeasureTexts, Save3DMeasuringsCreatesTheFileThenAppends)
{
    test::TempHome home;
    const std::string file = home.file("measurings.txt");
    auto lines = Save3DMeasurings(file, "Ridge,8.00");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(*lines, std::vector<std::string>{"Ridge,8.00"});
    EXPECT_EQ(test::readFile(file), "Ridge,8.00\n");

    // A file written on Windows keeps its lines; the new one comes last.
    home.writeFile("old.txt", "a\r\nb\r\n");
    lines = Save3DMeasurings(home.file("old.txt"), "c");
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(*lines, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(test::readFile(home.file("old.txt")), "a\nb\nc\n");
    lines = Save3DMeasurings(file, "Eave,12.40");
    EXPECT_EQ(test::readFile(file), "Ridge,8.00\nEave,12.40\n");

    // Something that cannot be read as the file is never replaced.
    const std::string folder = home.makeFolder("in_the_way.txt");
    EXPECT_EQ(Save3DMeasurings(folder.substr(0, folder.size() - 1), "x"), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}
