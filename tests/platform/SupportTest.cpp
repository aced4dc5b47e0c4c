// Checks of the test support where a fault would let other tests pass or fail for the wrong
// reason.
#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

using mx::platform::DialogAnswer;
using mx::platform::DialogCall;
using mx::platform::DialogKind;

namespace
{

// Keeps an unset HOME apart from an empty one, which a plain string could not do.
std::optional<std::string> homeNow()
{
    const char* home = std::getenv("HOME");
    return home ? std::optional<std::string>(home) : std::nullopt;
}

// Puts HOME into a known state for one case and back afterwards.
class HomeState
{
public:
    // The old value is saved in the initializer, before the body changes HOME; the other way round
    // the destructor would restore the test value.
    explicit HomeState(const std::optional<std::string>& value) : m_saved(homeNow()) { set(value); }
    ~HomeState() { set(m_saved); }

private:
    // An empty optional removes the variable instead of setting it to "", so that the state
    // "unset" can be restored exactly.
    static void set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv("HOME", value->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    std::optional<std::string> m_saved;
};

} // namespace

TEST(TempHome, PointsHomeAtAFreshFolderAndRestoresIt)
{
    // The second value stands for an unset HOME, which must be unset again afterwards rather than
    // left empty.
    for (const std::optional<std::string>& before :
         {std::optional<std::string>("/home/someone"), std::optional<std::string>()})
    {
        SCOPED_TRACE(before ? *before : "HOME unset");
        // Lives outside the inner block, so it puts the real HOME back after the TempHome has
        // restored the value under test.
        HomeState state(before);
        std::string folder;
        {
            // The inner block ends the life of the TempHome, so the checks after it see the
            // restored HOME and the deleted folder.
            test::TempHome home;
            folder = home.path();
            ASSERT_TRUE(folder.ends_with('/'));
            EXPECT_EQ(homeNow(), folder.substr(0, folder.size() - 1)); // HOME without the final "/"
            EXPECT_TRUE(std::filesystem::is_directory(folder));
            EXPECT_TRUE(std::filesystem::is_empty(folder));

            const std::string written = home.writeFile("a/b/c.txt", "x\r\ny");
            EXPECT_EQ(written, folder + "a/b/c.txt");
            // The "\r\n" must come back unchanged, which shows that writing and reading do not
            // translate line ends.
            EXPECT_EQ(test::readFile(written), "x\r\ny");
            EXPECT_EQ(home.makeFolder("d/e"), folder + "d/e/");
            EXPECT_TRUE(std::filesystem::is_directory(folder + "d/e"));
        }
        EXPECT_EQ(homeNow(), before);
        EXPECT_FALSE(std::filesystem::exists(folder));
    }
}

TEST(DialogScriptGuard, AnswersExpectedDialogsInOrder)
{
    test::DialogScriptGuard guard;
    // The pattern is a part of what the dialog shows: "exit" occurs in the message and "Open" in
    // the title of the dialogs below, and "Name" in the prompt.
    test::expectMessageBox("exit", test::kIdYes);
    test::expectOpenFile("Open", "/data/house.obj");
    test::expectInput("Name", "", false);

    DialogAnswer answer;
    ASSERT_TRUE(mx::platform::takeScriptedAnswer(
        {DialogKind::MessageBox, "Confirm", "Do you really want to exit?"}, answer));
    EXPECT_EQ(answer.button, test::kIdYes);
    ASSERT_TRUE(mx::platform::takeScriptedAnswer({DialogKind::OpenFile, "Open the model", ""}, answer));
    EXPECT_TRUE(answer.accepted);
    EXPECT_EQ(answer.text, "/data/house.obj");
    // An open dialog reports its single choice in files as well as in text.
    EXPECT_EQ(answer.files, std::vector<std::string>{"/data/house.obj"});
    ASSERT_TRUE(
        mx::platform::takeScriptedAnswer({DialogKind::InputQuery, "Layer", "Name of the layer"}, answer));
    // The false passed to expectInput() plays a user who cancels; the dialog still counts as
    // answered.
    EXPECT_FALSE(answer.accepted);
    // Nothing may be left pending here, because the guard reports leftovers as a failure at the
    // end of its life.
    EXPECT_EQ(guard.pending(), 0u);
    EXPECT_EQ(guard.log().size(), 3u);
}

TEST(DialogScriptGuard, UnexpectedOrMissingDialogFailsTheTest)
{
    // Each statement runs a whole guard's life; the failure must reach the running test.
    EXPECT_NONFATAL_FAILURE(
        {
            test::DialogScriptGuard guard;
            DialogAnswer answer;
            mx::platform::takeScriptedAnswer({DialogKind::MessageBox, "Warning", "Missing\n/x.obj"}, answer);
        },
        "unexpected message box \"Warning\"");
    // The macro accepts exactly one failure. Only the input query may cause it; the message box
    // that follows uses up the expectation, so the guard has nothing to add when it ends.
    EXPECT_NONFATAL_FAILURE(
        {
            test::DialogScriptGuard guard;
            test::expectMessageBox("exit", test::kIdNo);
            DialogAnswer answer;
            mx::platform::takeScriptedAnswer({DialogKind::InputQuery, "", "Do you really want to exit?"},
                                             answer);
            // The wrong kind leaves the expectation queued; the right dialog still takes it.
            mx::platform::takeScriptedAnswer({DialogKind::MessageBox, "", "Do you really want to exit?"},
                                             answer);
        },
        "expected message box matching \"exit\"");
    // No dialog is asked for inside the block, so the failure has to come from the end of the
    // guard's life.
    EXPECT_NONFATAL_FAILURE(
        {
            test::DialogScriptGuard guard;
            test::expectSaveFile("Save", "/tmp/x.csv");
        },
        "never came");
    // With all three guards gone no script may stay active, or dialogs in later tests would be
    // answered from it.
    EXPECT_FALSE(mx::platform::dialogScriptActive());
}

namespace
{

using Point = std::array<double, 3>;

// A minimal model for checking the fixtures. Corners keep the numbering of the OBJ format, which
// starts at 1, so vertex 1 is vertices[0].
struct Mesh
{
    std::vector<Point> vertices;
    struct Face
    {
        std::string group;
        std::array<int, 3> corners;
    };
    std::vector<Face> faces;
};

// Reads line by line and takes just "v", "g" and "f"; comments, materials and other lines are
// skipped. A group name holds for the faces after it until the next "g" line, and faces before the
// first one get an empty name.
Mesh parseObj(const std::string& text)
{
    Mesh mesh;
    std::istringstream in(text);
    std::string line, group;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v")
        {
            // Starts at zero, so a line with too few numbers does not leave random values.
            Point p{};
            words >> p[0] >> p[1] >> p[2];
            mesh.vertices.push_back(p);
        }
        else if (kind == "g")
            words >> group;
        else if (kind == "f")
        {
            // Corners may be "v", "v/vt", "v//vn" or "v/vt/vn"; only the vertex counts here.
            Mesh::Face face{group, {}};
            // Takes the first three corners, so a polygon with more would lose the rest; the face
            // counts checked by the tests rely on triangles.
            for (int& corner : face.corners)
            {
                std::string token;
                words >> token;
                // atoi() stops at the first "/", so "12/3/4" gives 12. A missing corner gives 0.
                corner = std::atoi(token.c_str());
            }
            mesh.faces.push_back(face);
        }
    }
    return mesh;
}

// Area-weighted normal (half the cross product) of a triangle.
Point areaNormal(const Mesh& mesh, const Mesh::Face& face)
{
    // A corner of 0 becomes -1 and then a huge index, for which at() throws instead of reading
    // outside the vector.
    const Point& a = mesh.vertices.at(face.corners[0] - 1);
    const Point& b = mesh.vertices.at(face.corners[1] - 1);
    const Point& c = mesh.vertices.at(face.corners[2] - 1);
    // Two edges from the same corner. Their order decides the direction of the normal: corners
    // that run counter-clockwise as seen from outside give one pointing outwards.
    const Point u{b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return {0.5 * (u[1] * v[2] - u[2] * v[1]), 0.5 * (u[2] * v[0] - u[0] * v[2]),
            0.5 * (u[0] * v[1] - u[1] * v[0])};
}

} // namespace

// Engine and reader tests work their expected values out from the numbers documented in
// Fixtures.h; these must hold for the file actually written.
TEST(Fixtures, HouseMatchesItsDescription)
{
    const Mesh house = parseObj(test::houseObjText());
    ASSERT_EQ(house.vertices.size(), 10u);
    ASSERT_EQ(house.faces.size(), 14u);

    // Sums of the area normals per roof plane. All triangles of a flat plane point the same way,
    // so the length of the sum is the area of the plane.
    Point south{}, north{};
    double wallArea = 0;
    for (const auto& face : house.faces)
    {
        const Point n = areaNormal(house, face);
        // Every triangle faces away from the middle of the house, (5, 4, 3).
        const Point& a = house.vertices.at(face.corners[0] - 1);
        // The product of the normal with the vector from the middle to a corner is positive when
        // the face looks outwards; a triangle with its corners in the wrong order makes it
        // negative.
        EXPECT_GT(n[0] * (a[0] - 5) + n[1] * (a[1] - 4) + n[2] * (a[2] - 3), 0.0) << face.corners[0];
        if (face.group == "roof")
        {
            // The south plane looks towards negative y.
            Point& plane = n[1] < 0 ? south : north;
            for (int k = 0; k < 3; ++k)
                plane[k] += n[k];
        }
        else
        {
            EXPECT_EQ(face.group, "walls");
            // Walls face different ways and their normals would cancel out, so the lengths are
            // added instead.
            wallArea += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        }
    }
    // Exact in binary: the inputs are small integers.
    EXPECT_EQ(south, (Point{0, -30, 40})); // area 50, normal (0, -0.6, 0.8)
    // The length is sqrt(30 * 30 + 40 * 40) = 50, the same area as the south plane.
    EXPECT_EQ(north, (Point{0, 30, 40}));
    // 60 + 48 + 24 = 132; a gable is a triangle 8 wide and 3 high, so 12.
    EXPECT_DOUBLE_EQ(wallArea, 2 * 10 * 3 + 2 * 8 * 3 + 2 * 12.0); // four walls and two gables
}

TEST(Fixtures, WallFacesTheOriginSide)
{
    // A wall on either side of x = 0 must turn its face towards it, so the sign of the normal
    // changes with x.
    for (double x : {-4.0, 4.0})
    {
        SCOPED_TRACE(x);
        const Mesh wall =
            parseObj(test::wallObjText({.x_m = x, .y_m = 1, .width_m = 10, .height_m = 12, .base_m = 2}));
        ASSERT_EQ(wall.faces.size(), 2u);
        for (const auto& face : wall.faces)
        {
            const Point n = areaNormal(wall, face);
            EXPECT_EQ(n[0], x > 0 ? -60.0 : 60.0); // each triangle is half of 10 m x 12 m
        }
        for (const Point& p : wall.vertices)
        {
            EXPECT_EQ(p[0], x);
            // The wall is centred on y = 1 with a width of 10, so it runs from -4 to 6.
            EXPECT_TRUE(p[1] == -4 || p[1] == 6);
            // From the base at 2 up by the height of 12 to 14.
            EXPECT_TRUE(p[2] == 2 || p[2] == 14);
        }
    }
}

namespace
{

// Whether the ray from origin along direction meets the triangle (Moller-Trumbore).
bool rayHits(const Point& origin, const Point& direction, const Point& a, const Point& b, const Point& c)
{
    auto sub = [](const Point& p, const Point& q) { return Point{p[0] - q[0], p[1] - q[1], p[2] - q[2]}; };
    auto cross = [](const Point& p, const Point& q) {
        return Point{p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
    };
    auto dot = [](const Point& p, const Point& q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
    const Point e1 = sub(b, a), e2 = sub(c, a), p = cross(direction, e2);
    const double det = dot(e1, p);
    // A determinant near zero means that the ray runs parallel to the triangle, and the divisions
    // below would blow up.
    if (std::fabs(det) < 1e-12)
        return false;
    const Point t = sub(origin, a);
    // u and v place the hit along the edges a-b and a-c. The point is inside the triangle when
    // neither is negative and their sum is at most 1.
    const double u = dot(t, p) / det;
    const Point q = cross(t, e1);
    const double v = dot(direction, q) / det;
    // The last term is the distance along the ray; the small limit rejects hits behind the origin
    // or at the origin itself.
    return u >= 0 && v >= 0 && u + v <= 1 && dot(e2, q) / det > 1e-6;
}

// Unit vector with x to the east, y to the north and z up; azimuth runs clockwise from north.
// Azimuth 180 and elevation 0 give (0, -1, 0), due south.
Point towardsSun(double azimuth_deg, double elevation_deg)
{
    const double az = azimuth_deg * M_PI / 180, el = elevation_deg * M_PI / 180;
    return {std::sin(az) * std::cos(el), std::cos(az) * std::cos(el), std::sin(el)};
}

} // namespace

// Later tests run the whole road on the generated sample; its companion files must be in the
// form the model readers take.
TEST(SampleHouse, CompanionFilesPlaceItInUtmZone36N)
{
    const std::string folder = test::sampleHouseFolder();
    std::istringstream offset(test::readFile(folder + "offset.txt"));
    // The expected height is 0, so it starts at -1: a file with just two numbers leaves it there
    // and fails the check.
    double east = 0, north = 0, height = -1;
    offset >> east >> north >> height;
    EXPECT_EQ(east, 700000.0);
    EXPECT_EQ(north, 3550000.0);
    EXPECT_EQ(height, 0.0);

    const std::string wkt = test::readFile(folder + "house.prj");
    EXPECT_TRUE(wkt.starts_with("PROJCS[\"WGS_1984_UTM_Zone_36N\""));
    EXPECT_NE(wkt.find("PARAMETER[\"Central_Meridian\",33.0]"), std::string::npos);
    EXPECT_EQ(wkt.find('\n'), std::string::npos); // the WKT is the file's first line

    const std::string mtl = test::readFile(folder + "house.mtl");
    EXPECT_NE(mtl.find("map_Kd house.jpg"), std::string::npos);
    const std::string jpeg = test::readFile(folder + "house.jpg");
    ASSERT_GT(jpeg.size(), 2u);
    // The two bytes that begin every JPEG file.
    EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
}

TEST(SampleHouse, ShedShadesTheEastOfTheSouthRoofOnWinterMornings)
{
    const std::string obj = test::readFile(test::sampleHouseFolder() + "house.obj");
    EXPECT_NE(obj.find("mtllib house.mtl"), std::string::npos);
    const Mesh house = parseObj(obj);
    std::vector<std::string> groups;
    for (const auto& face : house.faces)
    {
        // Adds a name only when it differs from the last one, so the list shows the order of the
        // blocks. A group that came back later would appear twice and fail the comparison.
        if (groups.empty() || groups.back() != face.group)
            groups.push_back(face.group);
    }
    EXPECT_EQ(groups, (std::vector<std::string>{"roof", "flatroof", "walls", "shed", "ground"}));

    // The south roof plane: tilt 35 deg, facing azimuth 180 deg.
    const auto roof =
        std::find_if(house.faces.begin(), house.faces.end(),
                     [&](const Mesh::Face& f) { return f.group == "roof" && areaNormal(house, f)[1] < 0; });
    ASSERT_NE(roof, house.faces.end());
    const Point n = areaNormal(house, *roof);
    EXPECT_NEAR(n[0], 0.0, 1e-9);
    // The tilt is the angle between the normal and the vertical: a flat roof has n[1] = 0 and
    // gives 0 degrees.
    EXPECT_NEAR(std::atan2(-n[1], n[2]) * 180 / M_PI, 35.0, 0.01); // vertices carry 4 decimals

    // Sun on 21 December at latitude 32 deg N: 8:00 and 9:00 low in the south-east, noon due south.
    struct Case
    {
        const char* when;
        Point roofPoint;
        Point sun;
        bool shaded;
    };
    const double tan35 = std::tan(35 * M_PI / 180);
    // Both points lie on the sloping plane: half a metre in from the line where the roof is 3 m
    // high it has risen by 0.5 * tan(35 deg), about 0.35 m. They differ only in x, so the position
    // along the roof decides the shade.
    const Point eastRoof{5.5, -3.5, 3 + 0.5 * tan35}, westRoof{-5.0, -3.5, 3 + 0.5 * tan35};
    const Case cases[] = {
        {"8:00 east", eastRoof, towardsSun(126.2, 10.3), true},
        {"9:00 east", eastRoof, towardsSun(136.4, 19.8), true},
        {"noon east", eastRoof, towardsSun(180.0, 34.6), false},
        {"9:00 west", westRoof, towardsSun(136.4, 19.8), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.when);
        bool hitsShed = false;
        for (const auto& face : house.faces)
        {
            // Just the shed is tested. The points lie on the roof itself, whose own triangles
            // could otherwise count as hits through rounding.
            if (face.group == "shed")
                hitsShed = hitsShed || rayHits(c.roofPoint, c.sun, house.vertices.at(face.corners[0] - 1),
                                               house.vertices.at(face.corners[1] - 1),
                                               house.vertices.at(face.corners[2] - 1));
        }
        EXPECT_EQ(hitsShed, c.shaded);
    }
}
