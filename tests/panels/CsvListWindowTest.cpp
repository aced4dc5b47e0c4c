// The list window: the quote-aware CSV loader and the table it shows, with its header row, line
// numbers, caption and search footer.
#include "panels/CsvTable.h"
#include "panels/PanelsTestSupport.h"
#include "panels/forms/UnitSHPL.h"

#include "support/QtApp.h"
#include "support/TempHome.h"

#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using mx::panels::CsvRows;

TEST(CsvTable, QuotedFieldsKeepCommasQuotesAndLineBreaks)
{
    struct Case
    {
        const char* text;
        CsvRows rows;
    };
    // Both \r\n and \n end a row, and the last row needs neither. A doubled quote inside quotes
    // stands for one quote, a lone comma gives two empty fields, and empty text gives no rows at
    // all.
    const Case cases[] = {
        {"a,b,c\r\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"\"x, y\",2\n", {{"x, y", "2"}}},
        {"\"say \"\"hi\"\"\",3", {{"say \"hi\"", "3"}}},
        {"\"two\nlines\",4\n5,6", {{"two\nlines", "4"}, {"5", "6"}}},
        {"a,,c\n,\n", {{"a", "", "c"}, {"", ""}}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mx::panels::parseCsvTable(c.text), c.rows);
    }
}

// Reads through the global window, so ShowKorvelCSVFile must have run first. Column 0 holds the
// line number; the file's own columns start at 1.
QString cell(int row, int column)
{
    return FormSHPL->GridModel->index(row, column).data().toString();
}

TEST(CsvListWindow, HeaderRowNumbersAndOneWindowForEveryFile)
{
    test::qtApp();
    test::TempHome home;
    const std::string first = home.writeFile("list/first.csv", "A,B,C\r\n1,\"2,5\",3\r\n4,5,6\r\n");
    const std::string second = home.writeFile("list/second.csv", "name,power\nP1,590\n");

    ShowKorvelCSVFile("", first, true, true, true);
    TFormSHPL* window = FormSHPL;
    ASSERT_NE(window, nullptr);
    test::processEvents(50);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isMaximized());
    EXPECT_EQ(window->windowTitle().toStdString(), " " + first);
    // This reference is used again after the second file is loaded, so loading must refill the
    // same model rather than put a new one in its place.
    QStandardItemModel& model = *window->GridModel;
    // Three file columns plus the number column; the title line went into the header, which leaves
    // two rows.
    ASSERT_EQ(model.columnCount(), 4);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "A");
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), "C");
    EXPECT_EQ(cell(0, 0), "1");
    EXPECT_EQ(cell(1, 0), "2");
    EXPECT_EQ(cell(0, 2), "2,5");

    // The search footer walks the cells holding the text.
    window->SearchText->setText("5");
    // The search matches parts of a cell: \"5\" is found in \"2,5\" in the first row and in \"5\"
    // in the second, hence two hits.
    EXPECT_TRUE(window->findInGrid(true));
    EXPECT_EQ(window->SearchResult->text(), "(1 of 2)");
    EXPECT_TRUE(window->findInGrid(true));
    EXPECT_EQ(window->SearchResult->text(), "(2 of 2)");
    EXPECT_EQ(window->ListGrid1->currentIndex().row(), 1);

    // A second file replaces the first in the same window; without a title line its first line is
    // an ordinary row, numbered 1.
    ShowKorvelCSVFile("Panels", second, true, false, false);
    EXPECT_EQ(FormSHPL, window);
    EXPECT_FALSE(window->isMaximized());
    // The title is the caption, a space and the path, which is why the empty caption above left a
    // leading space.
    EXPECT_EQ(window->windowTitle().toStdString(), "Panels " + second);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(cell(0, 0), "1");
    EXPECT_EQ(cell(0, 1), "name");
    EXPECT_EQ(cell(1, 2), "590");

    // The last flag is false again, so the window is not maximized and the picture can be taken at
    // 700 by 300.
    ShowKorvelCSVFile("", first, true, true, false);
    window->resize(700, 300);
    EXPECT_TRUE(window->grab().save(QString::fromStdString(home.file("listwindow.png"))));
    paneltest::keepPicture(home.file("listwindow.png"));
    // The window is global and outlives the test; it is only hidden, ready for the next file.
    window->hide();
}

} // namespace
