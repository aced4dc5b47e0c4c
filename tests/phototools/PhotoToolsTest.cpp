// The photo tools on the real main window over the sample house: a picked facade line opens its
// photo in the photo window, and the photo look-ups of Alt and Ctrl clicks.
#include "measure/MeasureSession.h"

#include "photos/PhotosState.h"
#include "phototools/PhotoClicks.h"
#include "gis/forms/ViewerWnd.h"
#include "phototools/forms/UnitPhoto.h"
#include "platform/Process.h"
#include "shell/KorvelFiles.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>

#include <gtest/gtest.h>

namespace
{

class PhotoTools : public ::testing::Test
{
protected:
    void SetUp() override { Ov3d_MeasureList_Clear(); }
    void TearDown() override
    {
        s.form().PopupMenu1->hide();
        if (FormPhoto)
            FormPhoto->hide();
        DezeOblique = DezeOPK = 0;
        mx::platform::setDocumentOpener({});
    }
    // The engine's pick message as it arrives at the main window; true when it was handled.
    bool pick(long long wParam, long long lParam = 1)
    {
        Ov3dMessageEvent message(OV3D_MSG_MESH_LOCATION, wParam, lParam);
        const bool handled = s.form().AppMessage(&s.form(), &message);
        QApplication::processEvents();
        return handled;
    }

    measuretest::Session s;
};

} // namespace

TEST_F(PhotoTools, PickedFacadeLineOpensItsPhotoInsteadOfTheMenu)
{
    const std::string photo = s.modelFolder() + "f.jpg";
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(QString::fromStdString(photo)));
    ASSERT_LT(photo.size(), 80u) << "a measure id holds 79 characters";
    double a[3] = {1, 2, 3}, b[3] = {4, 5, 6}, none[3] = {0, 0, 0};
    float rgb[3] = {1, 0, 0};
    Ov3d_MeasureList_Add_Item("plain", 1, 0, 0, 2, rgb, a, b, none, none);
    Ov3d_MeasureList_Add_Item(photo.c_str(), 1, 0, 0, 2, rgb, a, b, none, none);
    EXPECT_TRUE(pick(1001));
    EXPECT_FALSE(s.form().PopupMenu1->isVisible());
    ASSERT_NE(FormPhoto, nullptr);
    EXPECT_TRUE(FormPhoto->isVisible());
    EXPECT_EQ(THE_JPG, photo);
    EXPECT_EQ(FormPhoto->windowTitle().toStdString(), "f.jpg DXY: 0.0 DZ: 0.0");
    EXPECT_EQ(FormPhoto->GIS->layerCount(), 1);
    EXPECT_DOUBLE_EQ(Facade1X, 1 + OC(0));
    EXPECT_DOUBLE_EQ(Facade2Y, 5 + OC(1));
    EXPECT_DOUBLE_EQ(Facade2Z, 3 + OC(2)); // the second point takes the first one's height
    FormPhoto->hide();
    EXPECT_TRUE(pick(1000)); // an id that names no file opens the menu
    EXPECT_TRUE(s.form().PopupMenu1->isVisible());
}

TEST_F(PhotoTools, PhotoLookupsActOnlyWithAPhotoSetAndCountTheListedCameras)
{
    const double shift[3] = {100, 200, 10}, clicked[3] = {104, 190, 12};
    const TGIS_Point3D unscaled = mx::phototools::photoPointOf(clicked, shift, 2.0);
    EXPECT_DOUBLE_EQ(unscaled.X, 102);
    EXPECT_DOUBLE_EQ(unscaled.Y, 195);
    EXPECT_DOUBLE_EQ(unscaled.Z, 11);
    EXPECT_EQ(mx::phototools::visibilityText({1, 2, 3, 0}, 5, 7),
              "1.00 2.00 3.00  Visible from 4 Cameras out of 7");

    std::vector<std::string> opened;
    mx::platform::setDocumentOpener(
        [&opened](const std::string& file)
        {
            opened.push_back(file);
            return true;
        });
    EXPECT_FALSE(mx::phototools::visibilityCountAt(clicked)); // no photo set: the click goes on
    EXPECT_FALSE(mx::phototools::obliqueLookupAt(clicked));
    EXPECT_TRUE(opened.empty());
    DezeOPK = 3; // drone photo positions only
    ASSERT_TRUE(mx::phototools::visibilityCountAt(clicked));
    ASSERT_EQ(opened, std::vector<std::string>{KORVEL_T + "txt.txt"});
    EXPECT_EQ(StringFromFile(opened[0]), "Distance,Res (cm/pix) ,Image\n");
    EXPECT_NE(measuretest::statusStrip().find(" Visible from 0 Cameras out of 0"), std::string::npos);
    EXPECT_DOUBLE_EQ(ForOBLIpoint.Z, 12); // SCALE is 1 after an open
}
