#pragma once
// The 3D engine's C interface. Text arguments are 8-bit zero-terminated strings, points are
// double[3] in the engine's local frame, colours float[3] from 0 to 1, angles degrees. Most
// functions return an int with 0 meaning failure or nothing found. Only the user-interface
// thread calls them. Window arguments are QWidget pointers (the receiver of posted messages
// may be any QObject).

#ifdef __cplusplus
extern "C"
{
#endif

    // ---- Life, window, drawing ----------------------------------------------------------------

    // Remembered when called before Ov3d_Start and applied once the engine runs.
    int Ov3d_Set_Mesh_Location_Observer_Parameters(float lineRGB[3], float pointRGB[3], float width,
                                                   float size, int lineFlag, int pointFlag);
    // Nonzero when the engine is open (an OpenGL view can be made).
    int Ov3d_Start(void);
    // Harmless when the engine was never started.
    void Ov3d_Stop(void);
    // The engine posts messages (1031 picks, 1033 Shift+right click) to this object.
    int Ov3d_Init_Mesh_Location(void* window, int message);
    int Ov3d_Set_Mesh_Location_Parameters(float lineRGB[3], float point1RGB[3], float point2RGB[3],
                                          float lineWidth, float pointSize, int depthTest, int pointsFlag);
    int Ov3d_Set_Mesh_Obstruction_Parameters(float rgb[3], float size, int display, double skipDistance);
    // Makes the engine's view a child of this QWidget, covering it.
    int Ov3d_SetParent(void* parentWidget);
    int Ov3d_Size(int width, int height);
    int Ov3d_Show(void);
    // Numbered switches (Ov3dFlag below); unknown numbers are stored and read back.
    int Ov3d_WriteFlag(int number, int value);
    int Ov3d_ReadFlag(int number);

    // The flag numbers callers write. The engine acts on those marked "engine"; the others are only
    // stored and read back. Flags never written read 0; the engine's own default is given after "=".
    enum Ov3dFlag
    {
        OV3D_FLAG_OPEN_77 = 77,             // 0 when a model is opened; stored only
        OV3D_FLAG_START_78 = 78,            // 1 at start-up; stored only
        OV3D_FLAG_RENDER_MODE = 79,         // engine: 8 textured (= 8), 0 material colours, 3 height colours
        OV3D_FLAG_TEXTURES = 82,            // engine: 1 shows textures in render mode 8 (= 1)
        OV3D_FLAG_START_84 = 84,            // 1 at start-up; stored only
        OV3D_FLAG_START_85 = 85,            // 1 at start-up; stored only
        OV3D_FLAG_START_88 = 88,            // 1 at start-up; stored only
        OV3D_FLAG_BACK_FACES_HIDDEN = 89,   // engine: 1 hides back faces (indoor models) (= 0)
        OV3D_FLAG_OPEN_91 = 91,             // 1 when a model is opened; stored only
        OV3D_FLAG_READ_109 = 109,           // 0 after a model is read; stored only
        OV3D_FLAG_EXPORT_3DS = 115,         // 1 before a 3DS export, left set; stored only
        OV3D_FLAG_NO_DRAW = 120,            // engine: 1 suppresses drawing, brackets batches of changes
        OV3D_FLAG_START_121 = 121,          // 0 at start-up; stored only
        OV3D_FLAG_READ_123 = 123,           // 1 after a model is read; stored only
        OV3D_FLAG_OPEN_134 = 134,           // 0 when a model is opened; stored only
        OV3D_FLAG_READ_181 = 181,           // 1 while a read model is placed, then 0; stored only
        OV3D_FLAG_START_255 = 255,          // 1 at start-up; stored only
        OV3D_FLAG_CAMERA_CURSOR = 257,      // 1 always shows the camera cursor (a setting); stored only
        OV3D_FLAG_OPEN_263 = 263,           // 0 when a model is opened; stored only
        OV3D_FLAG_TOUCH_INPUT = 281,        // 1 for touch-screen input (a setting); stored only
        OV3D_FLAG_MESH_LOCATION_MODE = 282, // engine: picks 0 off, 1 measure, 2 pause, 3 continue
        OV3D_FLAG_START_283 = 283,          // 1 at start-up; stored only
        OV3D_FLAG_MEASURE_287 = 287,        // 0 when measuring starts; stored only
        OV3D_FLAG_SHOW_MEASURE_LINES = 288, // engine: 1 draws the measure list (= 1)
        OV3D_FLAG_LOOK_AT_289 = 289,        // 1 at start-up and after a look-at; stored only
        OV3D_FLAG_SELECTION_MODE = 290,     // engine: 1 makes right clicks pick measure items and markers
        OV3D_FLAG_MODEL_SHOWN_291 = 291,    // 1 at start-up and when a model is opened; stored only
        OV3D_FLAG_READ_292 = 292,           // 0 at the end of a model read; stored only
        OV3D_FLAG_SHOW_BILLBOARDS = 293,    // engine: 1 draws the billboards (= 1)
        OV3D_FLAG_START_294 = 294,          // 1 at start-up; stored only
        OV3D_FLAG_INPUT_BLOCKED = 295,      // engine: 1 while a modal dialog is open: clicks are ignored
        OV3D_FLAG_OPEN_296 = 296,           // 1 when a model is opened; stored only
        OV3D_FLAG_MEASURE_DEPTH_TEST = 299, // engine: 1 hides measure lines behind the mesh (= 0)
        OV3D_FLAG_NORMAL_ACCURACY = 300,    // 1 normal mode, 0 "High accuracy"; stored only
        OV3D_FLAG_SHOW_SPHERES = 303,       // engine: 1 draws the sphere markers (= 1)
        OV3D_FLAG_READ_305 = 305,           // 0 at the end of a model read; stored only
        OV3D_FLAG_NORTH_ARROW = 308,        // 1 once the north-arrow decal is placed; stored only
        OV3D_FLAG_TURNING_HELD = 310,       // engine: 1 holds the camera's own turning (= 0)
        OV3D_FLAG_TEXTURES_LOADING = 311    // engine, read only: 1 while textures the view asked for
                                            // are still being decoded or their notes not yet taken
    };
    // Draws the scene now (nothing while OV3D_FLAG_NO_DRAW is 1).
    int Ov3d_RenderOpenGLScene(void);

    // ---- Status strip along the top of the view (30 pixels by default) -------------------------
    int Ov3d_StatusBar_Show(int on, int height);
    // The text is shown as given, tabs included.
    int Ov3d_StatusBar_Set_Text(const char* text);
    // Reads the text shown into buf (256 characters).
    int Ov3d_StatusBar_Get_Text(char* buf, int bufSize);
    // Colour as a 0x00BBGGRR value (low byte red).
    int Ov3d_StatusBar_Set_Font_Color(int color);
    int Ov3d_StatusBar_Set_Font_Size(int size);

    // ---- Screen decals: named pictures laid over the view --------------------------------------
    // placement is "Top_Left", "Top_Right", "Bottom_Left", "Bottom_Right" or "Anywhere"; size is the
    // decal's width in percent of the view's width; screenX/screenY place an "Anywhere" decal in
    // percent of the view (from the left and from the top); rotation in degrees clockwise on screen.
    int Ov3d_View_Decal_Add(const char* name, const char* imageFile, const char* placement, float size,
                            int frame, float rotation, float screenX, float screenY, int visible);
    // Changes an existing decal (adds it when the name is new).
    int Ov3d_View_Decal_Set_Data(const char* name, const char* imageFile, const char* placement, float size,
                                 int frame, float rotation, float screenX, float screenY, int visible);

    // ---- Drawing options -----------------------------------------------------------------------
    int Ov3d_SetColorMap(int id, float r, float g, float b);
    // Textures wider or higher than 2^exponent pixels are scaled down when loaded.
    int Ov3d_Set_Max_Texture_Size(int exponent);
    int Ov3d_SetTextureName(const char* layer, const char* file);
    int Ov3d_SetProducedByName(const char* producer);
    // Renders the current camera into a picture of exactly width x height and writes it as JPEG, BMP
    // or PNG by the file's extension.
    int Ov3d_Save_Thumbnail_Image(const char* file, int width, int height);

    // ---- OpenGL information read at start and by the About box ---------------------------------
    // Copies the GL_RENDERER, GL_VENDOR and GL_VERSION strings into buf; empty when no context.
    int Ov3d_Get_GL_String(int which, char* buf, int bufSize);
    int Ov3d_Get_GL_Max_Texture_Size(void);

#ifdef __cplusplus
}
#endif

// ==== Scene, model files, layers and ray queries (ov3dx_scene.cpp, ov3dx_query.cpp) ==========
#ifdef __cplusplus
extern "C"
{
#endif

    // Empties the scene: every layer, the measure list, billboards and sphere markers (cameras stay).
    int Ov3d_Clear(void);
    // Format codes of Ov3d_Read and Ov3d_Mesh_Static_Read_And_Add; an unknown code reads OBJ.
    enum Ov3dReadCode
    {
        OV3D_READ_DXF = 0,  // AutoCAD DXF faces
        OV3D_READ_3DS = 6,  // 3D Studio
        OV3D_READ_COB = 7,  // Caligari object
        OV3D_READ_OBJ = 8,  // Wavefront OBJ with its MTL, stored Y-up
        OV3D_READ_STL = 9,  // stereolithography, binary or text
        OV3D_READ_DAE = 42, // Collada 1.4
        OV3D_READ_QMF = 52  // the engine's own compact mesh file
    };
    // Format codes of Ov3d_Write (not the same numbers as reading); an unknown code writes OBJ.
    enum Ov3dWriteCode
    {
        OV3D_WRITE_DXF = 0,  // AutoCAD DXF 3D faces
        OV3D_WRITE_3DS = 8,  // 3D Studio
        OV3D_WRITE_COB = 10, // Caligari object: not supported, the write fails
        OV3D_WRITE_OBJ = 12, // Wavefront OBJ with its MTL, turned back to Y-up
        OV3D_WRITE_STL = 13, // stereolithography
        OV3D_WRITE_DAE = 39, // Collada 1.4
        OV3D_WRITE_QMF = 47  // the engine's own compact mesh file, turned back as OBJ
    };

    // Reads a model file into the scene by format code: 8 OBJ (and any unknown code), 0 DXF, 52 QMF,
    // 6 3DS, 7 COB, 9 STL, 42 Collada. OBJ is turned from Y-up storage, (x, y, z) -> (x, -z, y);
    // the others are read as stored. Coordinates are multiplied by scale. Nonzero when read; a
    // failed read adds nothing.
    int Ov3d_Read(int code, const char* path, double scale);
    // Reads a file as new layers named prefix + "_" + the file's own layer name, less the add
    // prefixes ("P" + digits + "_") that name begins with, so a scene written out and read back
    // does not stack prefixes ("P17_12_345_geometry" added with "P40" is "P40_12_345_geometry").
    // xRotFlag 1 leaves an OBJ at its file coordinates (the read turn followed by
    // Ov3d_RotateObjectX_90Minus); pos [m] is added to every vertex. Nonzero when read.
    int Ov3d_Mesh_Static_Read_And_Add(int code, const char* path, double scale, int xRotFlag, double pos[3],
                                      const char* prefix);
    // Moves the layers matched by prefix (the name itself, or the prefix followed by "_") by
    // offset [m]; flag is accepted and ignored. Returns the number of layers moved.
    int Ov3d_Mesh_Static_Translate(const char* prefix, int flag, double offset[3]);
    // Writes the shown layers by format code: 12 OBJ (and any unknown code), 47 QMF, 39 Collada,
    // 0 DXF, 8 3DS, 13 STL; 10 COB is not supported (returns 0). OBJ and QMF are turned back,
    // (x, y, z) -> (x, z, -y). Coordinates are multiplied by scale. Nonzero when written.
    int Ov3d_Write(int code, const char* file, double scale);

    // Centre (middle of the extent) and extent (xmin, xmax, ymin, ymax, zmin, zmax) in the current
    // frame; zeros for an empty scene.
    int Ov3d_GetObjectCenter(double c[3]);
    int Ov3d_GetObjectMinMax(double minMax[6]);
    // Moves every vertex by -c [m].
    int Ov3d_SetObjectCenter(double c[3]);
    // Moves the model so that its centre becomes the origin.
    int Ov3d_SetObject_XYZCenter(void);
    // Exact quarter turns about X: 90Minus maps (x, y, z) to (x, z, -y), 90Plus is its inverse.
    int Ov3d_RotateObjectX_90Minus(void);
    int Ov3d_RotateObjectX_90Plus(void);
    // Multiplies every coordinate by s per axis.
    int Ov3d_ScaleObject(double s[3]);
    // Computes smooth vertex normals for every layer.
    int Ov3d_VertNormAllCalculate(void);

    // Layers in a stable order. GetNextLayer(0, name) gives the first layer's handle and name,
    // GetNextLayer(handle, name) the next; 0 at the end. name receives up to 255 characters.
    int Ov3d_LayerCount(void);
    void* Ov3d_GetNextLayer(void* previous, char name[256]);
    int Ov3d_DeleteLayer(const char* layer);
    int Ov3d_VertexCount(const char* layer);
    int Ov3d_FaceCount(const char* layer);
    // Line geometry ("2D vertices"): the ends of the layer's line segments.
    int Ov3d_2DVertexCount(const char* layer);
    // Vertex i of the layer (local frame [m]); nonzero on success, 0 for an unknown layer or index.
    int Ov3d_GetVertex(int i, const char* layer, double xyz[3]);
    int Ov3d_SetVertex(int i, const char* layer, double xyz[3]);
    int Ov3d_2DGetVertex(int i, const char* layer, double xyz[3]);
    int Ov3d_2DSetVertex(int i, const char* layer, double xyz[3]);
    // Edits reach drawing and ray queries at once; this marks the layer changed again.
    int Ov3d_Set_Layer_GPU_Update(const char* layer, int flag);
    // Sets a material colour of the layer: which 1 ambient, 2 specular, 3 diffuse (and line colour).
    int Ov3d_SetMaterial_F3(const char* layer, int which, float rgb[3]);
    // Full path of the layer's texture file into buf (256 characters); empty when none.
    int Ov3d_GetTextureName(const char* layer, char buf[256]);
    // Output flag: 0 hides the layer and keeps it out of writers and ray queries; 1 shows it.
    int Ov3d_GetLayerOutputFlag(const char* layer);
    int Ov3d_SetLayerOutputFlag(const char* layer, int flag);
    // Also implemented beside these (declared above with the drawing options): Ov3d_SetTextureName,
    // Ov3d_Set_Max_Texture_Size, Ov3d_SetProducedByName.

    // Nonzero when the segment from -> to meets a shown mesh layer farther than skip [m] from
    // from; hit receives the nearest such point. On a miss (or non-finite input) hit = to.
    // Zero-area triangles never hit; both triangle sides count. mode is accepted and ignored.
    int Ov3d_Get_Line_Mesh_Intersection_Point(double from[3], double to[3], double skip, double hit[3],
                                              int mode);
    // Whether each of count segments meets a shown mesh layer, for callers that need no point:
    // segments holds seven doubles per segment (from x, y, z, to x, y, z, skip [m]); blocked[k]
    // becomes 1 where Ov3d_Get_Line_Mesh_Intersection_Point would give nonzero, else 0. The
    // segments are cast in packets, several times faster than one by one. Returns how many are
    // blocked; -1 for a null array or a negative count.
    int Ov3d_Get_Lines_Mesh_Blocked(int count, const double* segments, unsigned char* blocked);
    // The last model read (Ov3d_Read, Ov3d_Mesh_Static_Read_And_Add): Get_Last_Error gives why the
    // file was refused (empty after a read that worked); Get_Warnings the read's notes (skipped lines,
    // missing materials and textures) and textures that failed to load since, one per line. Both copy
    // what fits into buf (zero-terminated, never splitting a character) and return the whole text's
    // length, so a call with a null buf asks for the size.
    int Ov3d_Get_Last_Error(char* buf, int bufSize);
    int Ov3d_Get_Warnings(char* buf, int bufSize);
    // Why a call returned its failure value: the first failure the engine recorded since the last
    // take (a failure of a worker thread's query included), which this call takes, so the next
    // failure has its own reason. Copies as Get_Last_Error does and returns the whole text's length
    // (0: no failure recorded); a null buf asks for the length and takes nothing.
    int Ov3d_Take_Failure(char* buf, int bufSize);

    // ---- Segment queries from worker threads ---------------------------------------------------
    // A query snapshot holds everything a segment query reads (the shown mesh layers as they were
    // when it was taken); edits made afterwards never reach it. Take it on the user-interface thread
    // after the scene is ready, hand it to the workers, release it when they are done.
    typedef struct Ov3dQuerySnapshot Ov3dQuerySnapshot;
    // User-interface thread. A new handle to the scene's current state (cheap: the search structures
    // are shared, not copied); null on failure. Each handle is released once.
    Ov3dQuerySnapshot* Ov3d_Query_Snapshot_Create(void);
    // Any thread, any number at once: Ov3d_Get_Line_Mesh_Intersection_Point on the snapshot, with
    // the same results it gave when the snapshot was taken. No allocation and no lock inside. 0 (and
    // hit = to) for a null snapshot.
    int Ov3d_Query_Snapshot_Segment(const Ov3dQuerySnapshot* snapshot, const double from[3],
                                    const double to[3], double skip, double hit[3], int mode);
    // Any thread, any number at once: Ov3d_Get_Lines_Mesh_Blocked on the snapshot. -1 (and nothing
    // blocked) for a null snapshot.
    int Ov3d_Query_Snapshot_Blocked(const Ov3dQuerySnapshot* snapshot, int count, const double* segments,
                                    unsigned char* blocked);
    // Any thread, once no query on the handle runs any more. Null is harmless; the engine may have
    // been stopped meanwhile.
    void Ov3d_Query_Snapshot_Release(Ov3dQuerySnapshot* snapshot);

#ifdef __cplusplus
}
#endif
// ==== end of scene, model files, layers and ray queries ======================================

// ==== Picks, rubber band, measure list, billboards, sphere markers (ov3dx_view.cpp, ov3dx_overlay.cpp)
#ifdef __cplusplus
extern "C"
{
#endif

    // The nearest shown mesh point under pixel (x, y) of the 3D area (y = 0 at the top of the area
    // below the status strip): hit = 2, xyz local, the layer's name, item "" and the colour there
    // (texel or material). 0 on a miss, which leaves every output untouched.
    int Ov3d_Get_Mesh_Location_At_Point(int x, int y, int* hit, double xyz[3], char layer[256],
                                        char item[256], float rgb[3]);

    // Rubber band of the mesh-location mode (flag 282: 0 off, 1 measure, 2 pause, 3 continue). Left
    // clicks set point 1 then point 2, which posts 1031 with wParam 3 and lParam 1. With flag 290 set,
    // a right click on an item posts 1031 with lParam 1 and wParam 1000 + i (measure item i), 2000 + i
    // (billboard i) or 3000 + i (sphere marker i); measure items and billboards from index 1000 on
    // post kind * 1000000 + i (1000000 + i, 2000000 + i). Shift+right click posts 1033 with the
    // click's screen position in wParam (x) and lParam (y).
    // which: 1 point 1, 2 point 2, 3 obstruction, 4 observer (point 1 raised by the observer offset).
    // hit = 2 for a valid mesh point; sx, sy pixels of the 3D area. 0 when that point is not set.
    int Ov3d_Get_Mesh_Location(int which, int* hit, double xyz[3], int* sx, int* sy, float rgb[3]);
    // First mesh point on the line of sight from the observer (or point 1) to point 2, ignoring a
    // small tolerance at both ends: > 0 found (outputs filled), 0 free, < 0 when the band is not set.
    int Ov3d_Get_Mesh_Obstruction_Point(double xyz[3], int* sx, int* sy, float rgb[3]);
    // Raises the band's first point by delta [m] for the line of sight; Cancel removes the offset.
    int Ov3d_Add_Mesh_Location_Observer(double delta[3]);
    int Ov3d_Cancel_Mesh_Location_Observer(void);

    // Measure list: lines kept in insertion order; deleting shifts later items down. Ids of any
    // length are kept; Get_Item copies at most 79 characters into id[80].
    int Ov3d_MeasureList_Clear(void);
    // Copies the values exactly; returns the new count.
    int Ov3d_MeasureList_Add_Item(const char* id, int visible, int observer, int obstruction, float width,
                                  float rgb[3], double v1[3], double v2[3], double observerPoint[3],
                                  double obstructionPoint[3]);
    // Adds the finished rubber band (point 1 or observer to point 2) as an item; 0 when unfinished.
    int Ov3d_MeasureList_Add_Current(const char* id, float width, float rgb[3]);
    int Ov3d_MeasureList_Get_Count(void);
    // Fills every field of item index; -1 for a bad index (outputs untouched).
    int Ov3d_MeasureList_Get_Item(int index, char id[80], int* visible, int* observer, int* obstruction,
                                  float* width, float rgb[3], double v1[3], double v2[3],
                                  double observerPoint[3], double obstructionPoint[3]);
    // Replaces the data of item index in place; the item keeps its id and index. idScratch (80
    // characters, may be null) receives the kept id.
    int Ov3d_MeasureList_Replace_Item(int index, char idScratch[80], const char* id, int visible,
                                      int observer, int obstruction, float width, float rgb[3], double v1[3],
                                      double v2[3], double observerPoint[3], double obstructionPoint[3]);
    int Ov3d_MeasureList_Delete_Item(int index, int flag);
    int Ov3d_MeasureList_Cancel_Selected_Line(void);
    int Ov3d_MeasureList_Set_Visible_All(int visible);
    int Ov3d_MeasureList_Set_Parameters(float lineRGB[3], float point1RGB[3], float point2RGB[3],
                                        float lineWidth, float pointSize, int depthTest, int verticesFlag);
    int Ov3d_MeasureList_Set_Selected_Color(float rgb[3]);
    int Ov3d_MeasureList_Set_Obstruction_Parameters(float rgb[3], float size, int flag);

    // Billboards: pictures height metres tall standing at pivot, with a line of lineWidth pixels in
    // rgb to position. The image (copied) is BGRA, w*4 bytes a row, when alpha is nonzero, else BGR
    // rows padded to four bytes; top row first. Static ones are turned by rotation [deg] (x, y, z);
    // the others face the camera. pivotType 0 holds the picture's middle, 1 its lower left corner,
    // 2 its lower middle. Insertion order is kept; deleting shifts later items down.
    // Add returns the new count (0 on bad input).
    int Ov3d_Measure_Billboard_Add_Item(const char* id, const unsigned char* image, int w, int h, int alpha,
                                        int pivotType, int isStatic, int visible, int oglReplace,
                                        int typeFlag, float rgb[3], float lineWidth, double height,
                                        double position[3], double pivot[3], double rotation[3]);
    int Ov3d_Measure_Billboard_Get_Count(void);
    // Id of billboard index (at most 79 characters); 0 for a bad index.
    int Ov3d_Measure_Billboard_Get_ID(int index, char id[80]);
    // > 0 when the billboard exists: its id and image size.
    int Ov3d_Measure_Billboard_Get_Image_Size(int index, char id[80], int* w, int* h, int* alpha);
    // Every field of billboard index; the image is copied only when image is not null and bufSize
    // holds it. > 0 on success, 0 for a bad index.
    int Ov3d_Measure_Billboard_Get_Item(int index, char id[80], unsigned char* image, int bufSize, int* w,
                                        int* h, int* alpha, int* pivotType, int* isStatic, int* visible,
                                        int* oglReplace, int* typeFlag, float rgb[3], float* lineWidth,
                                        double* height, double position[3], double pivot[3],
                                        double rotation[3]);
    // Replaces billboard index in place with the data given (its id too, when id is not empty).
    int Ov3d_Measure_Billboard_Replace_Item(int index, char idScratch[80], const char* id,
                                            const unsigned char* image, int w, int h, int alpha,
                                            int pivotType, int isStatic, int visible, int oglReplace,
                                            int typeFlag, float rgb[3], float lineWidth, double height,
                                            double position[3], double pivot[3], double rotation[3]);
    int Ov3d_Measure_Billboard_Delete_Item(int index, int flag);
    int Ov3d_Measure_Billboard_Delete_All(void);
    int Ov3d_Measure_Billboard_Cancel_Selected(void);
    int Ov3d_Measure_Billboard_Set_Visible_One(int index, int flag, int visible);
    int Ov3d_Measure_Billboard_Set_Visible_All(int visible);

    // Sphere markers by name (diameter [m], centre local). Adding a name that exists replaces its
    // data. Nothing is drawn until the next render.
    int Ov3d_Sphere_Marker_Add(const char* name, double diameter, double centre[3], float rgb[3],
                               float rgb2[3], int color2Flag, int interval, int strobe, int visible);
    int Ov3d_Sphere_Marker_Get_Count(void);
    // Name of marker index (at most 79 characters, so an 80-byte buffer is enough); 0 for a bad index.
    int Ov3d_Sphere_Marker_Get_Name(int index, char name[256]);
    int Ov3d_Sphere_Marker_Get_Data(const char* name, double* diameter, double centre[3], float rgb[3],
                                    float rgb2[3], int* color2Flag, int* interval, int* strobe, int* visible);
    int Ov3d_Sphere_Marker_Delete_One(const char* name);
    int Ov3d_Sphere_Marker_Delete_All(void);
    int Ov3d_Sphere_Marker_Cancel_Selected(void);

#ifdef __cplusplus
}
#endif
// ==== end of picks, rubber band, measure list, billboards, sphere markers ====================

// ==== Cameras and observer (ov3dx_camera.cpp) ================================================
#ifdef __cplusplus
extern "C"
{
#endif

    // Orbit camera angles: tilt 0 level, 90 straight down; roll; azimuth clockwise from north (not
    // normalised). relative nonzero adds to the current angles.
    int Ov3d_GetCameraAngles(double* tilt, double* roll, double* azimuth);
    int Ov3d_RotateCamera(int relative, double x, double y, double z);
    // Moves the orbit target across the screen by steps of a hundredth of the camera distance.
    int Ov3d_PanCamera(int relative, int dx, int dz);
    int Ov3d_GetCameraViewPoint(double* x, double* y, double* z);
    int Ov3d_SetCameraViewPoint(double x, double y, double z);
    int Ov3d_GetCameraDistance(double* distance);
    int Ov3d_SetCameraDistance(double distance);
    // Vertical field of view [deg].
    int Ov3d_GetCameraFieldOfView(double* fov);
    int Ov3d_SetCameraFieldOfView(int relative, double value);
    // One zoom step: a tenth of the distance at speed 5, less at speed 3.
    int Ov3d_ZoomIn(void);
    int Ov3d_ZoomOut(void);
    int Ov3d_SetCameraZoomSpeed(int speed);
    // Turns the orbit camera by speed degrees about every 40 ms; 0 stops. Flag 310 holds the
    // turning without forgetting the speed.
    int Ov3d_Camera_Rotate_Set_Speed(double speed);
    // Fits the whole scene into the view from the current direction.
    int Ov3d_ZoomReset(void);
    // Straight down / straight up, azimuth 0.
    int Ov3d_ViewTop(void);
    int Ov3d_ViewBottom(void);

    // Cameras: index 0 is the orbit camera ("Default Camera"), roaming cameras follow. Adding a
    // name that exists is harmless.
    int Ov3d_Add_Roaming_Camera(const char* name);
    int Ov3d_Roaming_Camera_Count(void);
    // > 0 when written (at most 79 characters).
    int Ov3d_Roaming_Camera_Get_Name(int index, char* name);
    // Eye and centre local [m], up = rotation about the view direction [deg], fov [deg].
    int Ov3d_Set_Roaming_Data(const char* name, double eye[3], double centre[3], double* up, double* fov);
    int Ov3d_Get_Roaming_Data(const char* name, double eye[3], double centre[3], double* up, double* fov,
                              int displayed);
    // Moves the active roaming camera sideways (positive right) [m] / turns it (positive clockwise).
    int Ov3d_Move_Roaming_RightLeft(double distance);
    int Ov3d_Move_Roaming_Turn(double angle);
    int Ov3d_Switch_OGL_Camera(const char* name);

#ifdef __cplusplus
}
#endif
// ==== end of cameras and observer ============================================================

// Message number given to Ov3d_Init_Mesh_Location and those the engine posts.
enum
{
    OV3D_MSG_MESH_LOCATION = 1031,
    OV3D_MSG_SHIFT_RIGHT_CLICK = 1033,
    OV3D_GL_RENDERER = 0,
    OV3D_GL_VENDOR = 1,
    OV3D_GL_VERSION = 2
};

#ifdef __cplusplus
#include <QEvent>

// What the engine posts to the receiver named by Ov3d_Init_Mesh_Location: a Qt event whose type
// is QEvent::User + the message number, with the message's two parameters.
class Ov3dMessageEvent : public QEvent
{
public:
    Ov3dMessageEvent(int message, long long wParam, long long lParam)
        : QEvent(typeFor(message)), m_message(message), m_wParam(wParam), m_lParam(lParam)
    {
    }
    static QEvent::Type typeFor(int message) { return static_cast<QEvent::Type>(QEvent::User + message); }
    int message() const { return m_message; }
    long long wParam() const { return m_wParam; }
    long long lParam() const { return m_lParam; }

private:
    int m_message;
    long long m_wParam;
    long long m_lParam;
};
#endif
