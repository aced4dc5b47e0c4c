/*
 * Draws one frame of the scene and its overlay into the current OpenGL context. Each frame first
 * brings the GPU copies in line with the scene: buffers are rebuilt for layers whose revision
 * changed, textures no layer names are dropped and finished decodes are uploaded. The extents
 * gathered there then fix the near and far planes and the height range. Meshes follow, then layer
 * lines, spheres, billboards and measures, all reading the projection and pixel scale that render
 * stored in Impl. GL objects belong to Impl, so its methods and its destruction need the context
 * to be current.
 */
#include "engine/render/Renderer.h"

#include "engine/Engine.h"
#include "engine/io/TextureFile.h"
#include "engine/overlay/OverlayGeometry.h"
#include "engine/render/Shaders.h"
#include "engine/render/TextureDecoder.h"
#include "engine/scene/Scene.h"
#include "platform/TextUtil.h"

#include <QImage>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace mx::engine
{
namespace
{

constexpr GLenum kProgramPointSize = 0x8642; // GL_PROGRAM_POINT_SIZE, not in the ES2 headers

// One layer's GPU buffers, as last uploaded for the given revision. A buffer name of 0 means there
// is none, which glDeleteBuffers ignores. The extent covers mesh and line vertices alike and
// counts just once hasExtent is set.
struct GpuLayer
{
    std::uint64_t revision = 0;
    GLuint positions = 0, normals = 0, texCoords = 0, indices = 0, lines = 0;
    GLsizei indexCount = 0, lineVertexCount = 0;
    bool hasTexCoords = false;
    float min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
    bool hasExtent = false;
};

// Smooth normals from the triangles, for layers that bring none.
std::vector<float> computeNormals(const std::vector<float>& positions,
                                  const std::vector<std::uint32_t>& triangles)
{
    std::vector<float> normals(positions.size(), 0.0f);
    const std::size_t vertexCount = positions.size() / 3;
    for (std::size_t f = 0; f + 2 < triangles.size(); f += 3)
    {
        const std::uint32_t a = triangles[f], b = triangles[f + 1], c = triangles[f + 2];
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        const float* pa = &positions[3 * a];
        const float* pb = &positions[3 * b];
        const float* pc = &positions[3 * c];
        const float e1[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        const float e2[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
        // The cross product is left unnormalised: its length is twice the triangle's area, so
        // large faces pull a shared vertex's normal further than small ones.
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                            e1[0] * e2[1] - e1[1] * e2[0]};
        for (const std::uint32_t v : {a, b, c})
            for (int i = 0; i < 3; ++i)
                normals[3 * v + i] += n[i];
    }
    for (std::size_t v = 0; v < vertexCount; ++v)
    {
        float* n = &normals[3 * v];
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A vertex no valid face uses, or whose faces cancel out, has a zero sum; it gets +z so
        // that the shader receives a unit vector.
        if (length > 0)
            n[0] /= length, n[1] /= length, n[2] /= length;
        else
            n[2] = 1.0f;
    }
    return normals;
}

QImage billboardImage(const Billboard& billboard)
{
    // Fewer bytes than the size and alpha setting call for give a null image, since QImage would
    // otherwise read past the end of the buffer.
    if (billboard.image.size() <
        billboardImageBytes(billboard.width_px, billboard.height_px, billboard.alpha))
        return {};
    // Bytes in memory blue, green, red, alpha: Qt's ARGB32 on a little-endian machine.
    const QImage::Format format = billboard.alpha != 0 ? QImage::Format_ARGB32 : QImage::Format_BGR888;
    // This QImage constructor borrows the billboard's bytes without copying. The conversion makes
    // a picture with its own memory, so the result may outlive the billboard.
    return QImage(billboard.image.data(), billboard.width_px, billboard.height_px,
                  billboardRowBytes(billboard.width_px, billboard.alpha), format)
        .convertToFormat(QImage::Format_RGBA8888);
}

} // namespace

// A texture on the GPU and the share of the texture budget it holds until it is dropped; while its
// picture is decoded, the ticket for it; once settled without a texture, a failure remembered so
// that a bad file is not read every frame.
struct DrawnTexture
{
    std::unique_ptr<QOpenGLTexture> texture;
    // What was held in the budget for this texture; 0 until it is uploaded, so the destructor then
    // gives nothing back.
    std::uint64_t bytes = 0;
    TextureDecoder::Ticket ticket;
    bool settled = false;

    DrawnTexture() = default;
    DrawnTexture(const DrawnTexture&) = delete;
    DrawnTexture& operator=(const DrawnTexture&) = delete;
    ~DrawnTexture() { textureBudget().release(bytes); }
};

// The GL side of the renderer. Deriving from QOpenGLFunctions makes the gl calls below go through
// functions resolved for the context, which initializeOpenGLFunctions has to do before the first
// one.
struct Renderer::Impl : QOpenGLFunctions
{
    QOpenGLShaderProgram mesh;
    QOpenGLShaderProgram color;
    std::unordered_map<std::uint64_t, GpuLayer> layers;
    // Keyed by file and size limit: layers naming one file share a texture, and a changed limit
    // gets a fresh decode.
    std::map<std::pair<std::string, int>, DrawnTexture> textures;
    // Keyed by the billboard's revision, so a new revision means a new texture; drawBillboards
    // frees the old one.
    std::map<std::uint64_t, std::unique_ptr<QOpenGLTexture>> billboardTextures;
    GLuint stream = 0;
    GLuint sphereVertices = 0, sphereIndices = 0;
    GLsizei sphereIndexCount = 0;
    Projection projection;
    float pixelScale = 1.0f;

    ~Impl()
    {
        // Buffers are plain names and have to be deleted by hand, while the textures and programs
        // free themselves as members after this body.
        for (auto& [id, layer] : layers)
            release(layer);
        const GLuint buffers[3] = {stream, sphereVertices, sphereIndices};
        glDeleteBuffers(3, buffers);
    }

    void release(GpuLayer& layer)
    {
        const GLuint buffers[5] = {layer.positions, layer.normals, layer.texCoords, layer.indices,
                                   layer.lines};
        glDeleteBuffers(5, buffers);
        // Back to zero names, so releasing twice does no harm and a fresh sync starts without an
        // extent.
        layer = GpuLayer{};
    }

    GLuint upload(GLenum target, const void* data, std::size_t bytes)
    {
        // The caller owns the returned name. The target is unbound again so that a later GL call
        // cannot change this buffer by accident.
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(target, buffer);
        glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
        glBindBuffer(target, 0);
        return buffer;
    }

    void syncLayer(const Layer& layer, GpuLayer& gpu)
    {
        release(gpu);
        gpu.revision = layer.revision();
        const double origin[3] = {0, 0, 0};
        std::vector<float> positions;
        layer.floatPositions(origin, positions);
        const std::size_t vertexCount = positions.size() / 3;
        for (std::size_t v = 0; v < vertexCount; ++v)
            for (int i = 0; i < 3; ++i)
            {
                // hasExtent turns true after the third axis of the first vertex, so each axis
                // starts from a real coordinate and not from 0. The line vertices below continue
                // the same box.
                const float x = positions[3 * v + i];
                gpu.min[i] = gpu.hasExtent ? std::min(gpu.min[i], x) : x;
                gpu.max[i] = gpu.hasExtent ? std::max(gpu.max[i], x) : x;
                gpu.hasExtent = gpu.hasExtent || i == 2;
            }
        if (vertexCount > 0 && !layer.triangles.empty())
        {
            gpu.positions = upload(GL_ARRAY_BUFFER, positions.data(), positions.size() * sizeof(float));
            // The layer's own normals count if they match the positions one to one; any other size
            // would let the GPU read wrong or missing entries, so they are computed.
            const std::vector<float> normals = layer.normals.size() == positions.size()
                                                   ? layer.normals
                                                   : computeNormals(positions, layer.triangles);
            gpu.normals = upload(GL_ARRAY_BUFFER, normals.data(), normals.size() * sizeof(float));
            if (layer.texCoords.size() == vertexCount * 2)
            {
                gpu.texCoords =
                    upload(GL_ARRAY_BUFFER, layer.texCoords.data(), layer.texCoords.size() * sizeof(float));
                gpu.hasTexCoords = true;
            }
            // Faces naming a vertex that does not exist are dropped rather than drawn from garbage.
            std::vector<std::uint32_t> indices;
            indices.reserve(layer.triangles.size());
            for (std::size_t f = 0; f + 2 < layer.triangles.size(); f += 3)
                if (layer.triangles[f] < vertexCount && layer.triangles[f + 1] < vertexCount &&
                    layer.triangles[f + 2] < vertexCount)
                    indices.insert(indices.end(), layer.triangles.begin() + f,
                                   layer.triangles.begin() + f + 3);
            gpu.indices =
                upload(GL_ELEMENT_ARRAY_BUFFER, indices.data(), indices.size() * sizeof(std::uint32_t));
            gpu.indexCount = static_cast<GLsizei>(indices.size());
        }
        if (layer.lineVertexCount() >= 2)
        {
            std::vector<float> lines(layer.lineVertices.size());
            for (std::size_t i = 0; i < lines.size(); ++i)
            {
                lines[i] = static_cast<float>(layer.lineVertices[i]);
                const int axis = static_cast<int>(i % 3);
                gpu.min[axis] = gpu.hasExtent ? std::min(gpu.min[axis], lines[i]) : lines[i];
                gpu.max[axis] = gpu.hasExtent ? std::max(gpu.max[axis], lines[i]) : lines[i];
                gpu.hasExtent = gpu.hasExtent || axis == 2;
            }
            gpu.lines = upload(GL_ARRAY_BUFFER, lines.data(), lines.size() * sizeof(float));
            // Rounded down to full pairs, as GL_LINES takes two vertices a line: 15 floats are 5
            // vertices, of which 4 are drawn.
            gpu.lineVertexCount = static_cast<GLsizei>(lines.size() / 3 / 2 * 2);
        }
    }

    void syncScene(Scene& scene)
    {
        std::unordered_map<std::uint64_t, bool> alive;
        for (std::size_t i = 0; i < scene.layerCount(); ++i)
        {
            const Layer& layer = scene.layer(i);
            alive[layer.id()] = true;
            // A new id gets an empty entry with revision 0. The second test catches a new layer
            // whose own revision is 0 too, which the first would take for up to date.
            GpuLayer& gpu = layers[layer.id()];
            if (gpu.revision != layer.revision() ||
                (gpu.positions == 0 && gpu.lines == 0 && gpu.revision == 0))
                syncLayer(layer, gpu);
        }
        for (auto it = layers.begin(); it != layers.end();)
        {
            // Entries for layers that left the scene are released by hand, since erasing one does
            // not delete its GL buffers.
            if (!alive.count(it->first))
            {
                release(it->second);
                it = layers.erase(it);
            }
            else
                ++it;
        }
    }

    // The layer's texture, or nullptr while its picture is on its way (the layer is drawn in its
    // material colour meanwhile) or when it cannot be shown. complete waits for the picture.
    QOpenGLTexture* texture(Engine& engine, const std::string& file, int limit_px, bool complete)
    {
        // Creates the slot on first use. A settled slot answers at once, also with nullptr after a
        // failure, so the file is not decoded again.
        DrawnTexture& slot = textures[std::make_pair(file, limit_px)];
        if (slot.settled)
            return slot.texture.get();
        TextureDecoder& decoder = engine.textureDecoder();
        // Asked for once; the ticket stays in the slot over the following frames until the picture
        // is taken.
        if (!slot.ticket)
            slot.ticket = decoder.request(file, limit_px);
        // finish waits for the decode, so a complete frame has its texture now; otherwise the slot
        // is settled in the first frame that finds it ready.
        if (complete)
            settle(engine, slot, decoder.finish(slot.ticket));
        else if (decoder.ready(slot.ticket))
            settle(engine, slot, decoder.take(slot.ticket));
        return slot.texture.get();
    }

    // Uploads a picture that has come; its decode's room in the budget goes with it, and the
    // drawn texture's own is held.
    void settle(Engine& engine, DrawnTexture& slot, DecodedTexture decoded)
    {
        // Ticket and flag are set before the null check so that a failed picture also ends as
        // settled, with no texture and 0 bytes held.
        slot.ticket.reset();
        slot.settled = true;
        engine.takeTextureNotes();
        if (decoded.image.isNull())
            return;
        // Made with mipmaps by default, which the minifying filter below relies on. It is not
        // flipped, because decoded pictures already come bottom row first.
        slot.texture = std::make_unique<QOpenGLTexture>(decoded.image);
        slot.texture->setMinMagFilters(QOpenGLTexture::LinearMipMapLinear, QOpenGLTexture::Linear);
        slot.texture->setWrapMode(QOpenGLTexture::Repeat);
        // The amount is kept in the slot because the destructor has to release exactly what is
        // held here.
        slot.bytes = textureBytes(decoded.image.size());
        textureBudget().hold(slot.bytes);
    }

    // Takes every picture that has come before the frame is drawn, whether the frame draws it or
    // not (a layer hidden meanwhile), so none waits for a frame that may never ask for it.
    void settleReadyTextures(Engine& engine)
    {
        TextureDecoder& decoder = engine.textureDecoder();
        for (auto& [key, slot] : textures)
            if (slot.ticket && decoder.ready(slot.ticket))
                settle(engine, slot, decoder.take(slot.ticket));
    }

    void dropUnusedTextures(const Scene& scene)
    {
        for (auto it = textures.begin(); it != textures.end();)
        {
            // The file name decides, not the size limit, and hidden layers count too, so showing
            // one again needs no new decode. Erasing gives the texture's bytes back to the budget.
            bool used = false;
            for (std::size_t i = 0; i < scene.layerCount() && !used; ++i)
                used = scene.layer(i).material.textureFile == it->first.first;
            it = used ? std::next(it) : textures.erase(it);
        }
    }

    void makeSphere()
    {
        // 13 rings of 25 vertices: the last of each ring repeats the first position, so the index
        // pattern needs no wrap-around.
        constexpr int kRings = 12, kSegments = 24;
        std::vector<float> vertices; // position = normal on the unit sphere
        std::vector<std::uint32_t> indices;
        for (int r = 0; r <= kRings; ++r)
        {
            const double polar = std::numbers::pi * r / kRings;
            for (int s = 0; s <= kSegments; ++s)
            {
                const double az = 2 * std::numbers::pi * s / kSegments;
                vertices.push_back(float(std::sin(polar) * std::cos(az)));
                vertices.push_back(float(std::sin(polar) * std::sin(az)));
                vertices.push_back(float(std::cos(polar)));
            }
        }
        for (int r = 0; r < kRings; ++r)
            for (int s = 0; s < kSegments; ++s)
            {
                // a lies on ring r and b straight below it on the next: r = 1, s = 2 gives 27 and
                // 52. Both triangles run counter-clockwise seen from outside, so they count as
                // front faces.
                const std::uint32_t a = r * (kSegments + 1) + s, b = a + kSegments + 1;
                indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
            }
        sphereVertices = upload(GL_ARRAY_BUFFER, vertices.data(), vertices.size() * sizeof(float));
        sphereIndices =
            upload(GL_ELEMENT_ARRAY_BUFFER, indices.data(), indices.size() * sizeof(std::uint32_t));
        sphereIndexCount = static_cast<GLsizei>(indices.size());
    }

    // Lines or points from a small list of points, through one streamed buffer.
    void drawColored(GLenum mode, const std::vector<float>& xyz, const float rgb[3], float size_px,
                     bool depthTest)
    {
        if (xyz.size() < 3)
            return;
        depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        color.bind();
        color.setUniformValue("uMvp", projection.projection * projection.view);
        color.setUniformValue("uColor", QVector4D(rgb[0], rgb[1], rgb[2], 1.0f));
        // Sizes are in view pixels; pixelScale widens them for larger pictures, and at least one
        // pixel is kept.
        color.setUniformValue("uPointSize", std::max(1.0f, size_px * pixelScale));
        if (mode == GL_LINES)
            glLineWidth(std::max(1.0f, size_px * pixelScale));
        glBindBuffer(GL_ARRAY_BUFFER, stream);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(xyz.size() * sizeof(float)), xyz.data(),
                     GL_STREAM_DRAW);
        const int pos = color.attributeLocation("aPos");
        glEnableVertexAttribArray(pos);
        glVertexAttribPointer(pos, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glDrawArrays(mode, 0, static_cast<GLsizei>(xyz.size() / 3));
        glDisableVertexAttribArray(pos);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Depth testing is on again afterwards whatever depthTest was, since the other draws count
        // on it.
        glEnable(GL_DEPTH_TEST);
    }

    void drawPoint(const double p[3], const float rgb[3], float size_px, bool depthTest)
    {
        drawColored(GL_POINTS, {float(p[0]), float(p[1]), float(p[2])}, rgb, size_px, depthTest);
    }

    void drawLine(const double a[3], const double b[3], const float rgb[3], float width_px, bool depthTest)
    {
        drawColored(GL_LINES, {float(a[0]), float(a[1]), float(a[2]), float(b[0]), float(b[1]), float(b[2])},
                    rgb, width_px, depthTest);
    }

    // Resets the per-draw switches that pictures and height colouring leave changed. Call it
    // before setting any of them, or the change is overwritten. uColor has no default here, so it
    // has to be set before drawing.
    void setMeshDefaults(const QMatrix4x4& model)
    {
        mesh.bind();
        mesh.setUniformValue("uModel", model);
        mesh.setUniformValue("uView", projection.view);
        mesh.setUniformValue("uProjection", projection.projection);
        mesh.setUniformValue("uTexture", 0);
        mesh.setUniformValue("uUseTexture", 0.0f);
        mesh.setUniformValue("uTextureAlpha", 0.0f);
        mesh.setUniformValue("uHeightMap", 0.0f);
        mesh.setUniformValue("uLit", 1.0f);
    }

    void drawLayers(Engine& engine, const float heightRange[2], bool complete)
    {
        Scene& scene = engine.scene();
        const int renderMode = engine.flagOr(OV3D_FLAG_RENDER_MODE, 8);
        // Textures show in mode 8 alone, which is also the default; mode 3 turns the height map on
        // instead. In other modes the layers keep their material colour.
        const bool texturesOn = engine.flagOr(OV3D_FLAG_TEXTURES, 1) != 0 && renderMode == 8;
        const bool heightMap = renderMode == 3;
        const auto& colorMap = engine.viewState().colorMap;
        auto mapColor = [&](int id, QVector3D fallback)
        {
            auto it = colorMap.find(id);
            return it != colorMap.end() && it->second.size() == 3
                       ? QVector3D(it->second[0], it->second[1], it->second[2])
                       : fallback;
        };
        // The scene's limit, cut to what the GPU takes, with 64 as the least assumed for the GPU:
        // a scene limit of 8192 and a GPU limit of 4096 give 4096, and a GPU value of 0 gives 64.
        const int limit_px =
            std::max(1, std::min(scene.maxTextureSize_px(), std::max(64, engine.glMaxTextureSize_px())));

        setMeshDefaults(QMatrix4x4());
        mesh.setUniformValue("uHeightMap", heightMap ? 1.0f : 0.0f);
        mesh.setUniformValue("uLowColor", mapColor(271, QVector3D(0, 0, 1)));
        mesh.setUniformValue("uHighColor", mapColor(268, QVector3D(1, 0, 0)));
        mesh.setUniformValue("uHeightRange", QVector2D(heightRange[0], heightRange[1]));
        // Culling is for layer meshes; it is switched off below, so billboards and the like show
        // from both sides.
        if (engine.flagOr(OV3D_FLAG_BACK_FACES_HIDDEN, 0) != 0)
            glEnable(GL_CULL_FACE);
        for (std::size_t i = 0; i < scene.layerCount(); ++i)
        {
            const Layer& layer = scene.layer(i);
            // Filled by syncScene earlier in the frame. A layer with lines but no triangles is
            // skipped here and drawn by drawLayerLines.
            const GpuLayer& gpu = layers[layer.id()];
            if (!layer.shown || gpu.indexCount == 0)
                continue;
            QOpenGLTexture* tex = nullptr;
            if (texturesOn && gpu.hasTexCoords && !layer.material.textureFile.empty())
                tex = texture(engine, layer.material.textureFile, limit_px, complete);
            drawMesh(layer.material, gpu, tex);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisable(GL_CULL_FACE);

        drawLayerLines(scene);
    }

    // Expects the mesh program bound and its defaults set. A shader compiler may drop an unused
    // attribute, so a uv location of -1 is skipped.
    void drawMesh(const Material& m, const GpuLayer& gpu, QOpenGLTexture* tex)
    {
        const int pos = mesh.attributeLocation("aPos"), nrm = mesh.attributeLocation("aNormal"),
                  uv = mesh.attributeLocation("aUv");
        mesh.setUniformValue("uColor", QVector4D(m.diffuse[0], m.diffuse[1], m.diffuse[2], m.opacity));
        mesh.setUniformValue("uUseTexture", tex ? 1.0f : 0.0f);
        if (tex)
            tex->bind(0);
        // Nearly opaque materials are drawn without blending, so rounding in the opacity does not
        // matter: 0.9995 counts as opaque.
        const bool blend = m.opacity < 0.999f;
        if (blend)
        {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        glBindBuffer(GL_ARRAY_BUFFER, gpu.positions);
        glEnableVertexAttribArray(pos);
        glVertexAttribPointer(pos, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, gpu.normals);
        glEnableVertexAttribArray(nrm);
        glVertexAttribPointer(nrm, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        if (gpu.hasTexCoords && uv >= 0)
        {
            glBindBuffer(GL_ARRAY_BUFFER, gpu.texCoords);
            glEnableVertexAttribArray(uv);
            glVertexAttribPointer(uv, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        }
        else if (uv >= 0)
            glVertexAttrib2f(uv, 0, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
        glDrawElements(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisableVertexAttribArray(pos);
        glDisableVertexAttribArray(nrm);
        if (uv >= 0)
            glDisableVertexAttribArray(uv);
        if (tex)
            tex->release(0);
        if (blend)
            glDisable(GL_BLEND);
    }

    // Line geometry of the layers ("2D vertices") in the layer's colour.
    void drawLayerLines(Scene& scene)
    {
        // Runs after all meshes with the depth test still on, so lines behind a surface stay
        // hidden. The vertices come straight from the buffer syncLayer filled, with no streaming.
        for (std::size_t i = 0; i < scene.layerCount(); ++i)
        {
            const Layer& layer = scene.layer(i);
            const GpuLayer& gpu = layers[layer.id()];
            if (!layer.shown || gpu.lineVertexCount < 2)
                continue;
            color.bind();
            color.setUniformValue("uMvp", projection.projection * projection.view);
            color.setUniformValue("uColor", QVector4D(layer.material.diffuse[0], layer.material.diffuse[1],
                                                      layer.material.diffuse[2], 1.0f));
            color.setUniformValue("uPointSize", 1.0f);
            glLineWidth(std::max(1.0f, pixelScale));
            glBindBuffer(GL_ARRAY_BUFFER, gpu.lines);
            const int p = color.attributeLocation("aPos");
            glEnableVertexAttribArray(p);
            glVertexAttribPointer(p, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
            glDrawArrays(GL_LINES, 0, gpu.lineVertexCount);
            glDisableVertexAttribArray(p);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }

    void drawSpheres(Engine& engine)
    {
        const Overlay& overlay = engine.overlay();
        if (overlay.spheres.empty() || engine.flagOr(OV3D_FLAG_SHOW_SPHERES, 1) == 0)
            return;
        if (sphereVertices == 0)
            makeSphere();
        const int pos = mesh.attributeLocation("aPos"), nrm = mesh.attributeLocation("aNormal"),
                  uv = mesh.attributeLocation("aUv");
        for (std::size_t i = 0; i < overlay.spheres.size(); ++i)
        {
            const SphereMarker& s = overlay.spheres[i];
            if (!s.visible)
                continue;
            QMatrix4x4 model;
            model.translate(float(s.centre[0]), float(s.centre[1]), float(s.centre[2]));
            // The mesh is a unit sphere, so the radius is the scale: a diameter of 0.5 gives 0.25.
            model.scale(float(s.diameter_m / 2));
            setMeshDefaults(model);
            const bool selected = static_cast<int>(i) == overlay.selectedSphere;
            const float* rgb = selected ? overlay.measureLook.selectedRgb : s.rgb;
            mesh.setUniformValue("uColor", QVector4D(rgb[0], rgb[1], rgb[2], 1.0f));
            // One buffer feeds both attributes, because on a unit sphere a point's position is
            // also its normal.
            glBindBuffer(GL_ARRAY_BUFFER, sphereVertices);
            glEnableVertexAttribArray(pos);
            glVertexAttribPointer(pos, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
            glEnableVertexAttribArray(nrm);
            glVertexAttribPointer(nrm, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
            if (uv >= 0)
                glVertexAttrib2f(uv, 0, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, sphereIndices);
            glDrawElements(GL_TRIANGLES, sphereIndexCount, GL_UNSIGNED_INT, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            glDisableVertexAttribArray(pos);
            glDisableVertexAttribArray(nrm);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }

    QOpenGLTexture* billboardTexture(const Billboard& billboard)
    {
        auto found = billboardTextures.find(billboard.revision);
        if (found != billboardTextures.end())
            return found->second.get();
        // A null picture leaves no entry behind, so it is tried again in the next frame.
        const QImage image = billboardImage(billboard);
        if (image.isNull())
            return nullptr;
        auto& slot = billboardTextures[billboard.revision];
        // Flipped because QImage starts with the top row while v = 0 is the bottom. Linear
        // filtering needs no mipmaps, so none are made.
        slot = std::make_unique<QOpenGLTexture>(image.mirrored(), QOpenGLTexture::DontGenerateMipMaps);
        slot->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
        slot->setWrapMode(QOpenGLTexture::ClampToEdge);
        return slot.get();
    }

    // A textured quad over four corners (bottom-left first, counter-clockwise), unlit.
    void drawPicture(const double corners[4][3], QOpenGLTexture* tex, bool withAlpha)
    {
        // A vertex is three position floats followed by u and v, which makes a stride of 20 bytes
        // with u at byte 12.
        auto corner = [&](int k, float u, float v) {
            return std::array<float, 5>{float(corners[k][0]), float(corners[k][1]), float(corners[k][2]), u,
                                        v};
        };
        // Corners 0 to 3 map to the picture's bottom-left, bottom-right, top-right and top-left;
        // the two triangles meet on the diagonal from 0 to 2, the same split as in picking.
        const std::array<float, 5> quad[6] = {corner(0, 0, 0), corner(1, 1, 0), corner(2, 1, 1),
                                              corner(0, 0, 0), corner(2, 1, 1), corner(3, 0, 1)};
        setMeshDefaults(QMatrix4x4());
        // These overrides have to follow setMeshDefaults, which would switch lighting on and the
        // texture off.
        mesh.setUniformValue("uLit", 0.0f);
        mesh.setUniformValue("uUseTexture", 1.0f);
        mesh.setUniformValue("uTextureAlpha", withAlpha ? 1.0f : 0.0f);
        mesh.setUniformValue("uColor", QVector4D(1, 1, 1, 1));
        tex->bind(0);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, stream);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
        const int pos = mesh.attributeLocation("aPos"), nrm = mesh.attributeLocation("aNormal"),
                  uv = mesh.attributeLocation("aUv");
        glEnableVertexAttribArray(pos);
        glVertexAttribPointer(pos, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
        glEnableVertexAttribArray(uv);
        glVertexAttribPointer(uv, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                              reinterpret_cast<const void*>(3 * sizeof(float)));
        if (nrm >= 0)
            glVertexAttrib3f(nrm, 0, 0, 1);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glDisableVertexAttribArray(pos);
        glDisableVertexAttribArray(uv);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDisable(GL_BLEND);
        tex->release(0);
    }

    void drawBillboards(Engine& engine, const ViewPose& pose)
    {
        const Overlay& overlay = engine.overlay();
        // Textures of billboards that are gone are freed.
        for (auto it = billboardTextures.begin(); it != billboardTextures.end();)
        {
            // Done before the early return, so textures are freed even when the last billboard is
            // gone or billboards are switched off. A hidden billboard keeps its texture.
            const bool used = std::any_of(overlay.billboards.begin(), overlay.billboards.end(),
                                          [&](const Billboard& b) { return b.revision == it->first; });
            it = used ? std::next(it) : billboardTextures.erase(it);
        }
        if (overlay.billboards.empty() || engine.flagOr(OV3D_FLAG_SHOW_BILLBOARDS, 1) == 0)
            return;
        for (std::size_t i = 0; i < overlay.billboards.size(); ++i)
        {
            const Billboard& b = overlay.billboards[i];
            if (!b.visible)
                continue;
            const bool selected = static_cast<int>(i) == overlay.selectedBillboard;
            // The line to the pivot is drawn before the picture is looked up, so it shows even if
            // the picture is unusable.
            drawLine(b.position, b.pivot, selected ? overlay.measureLook.selectedRgb : b.rgb, b.lineWidth_px,
                     true);
            QOpenGLTexture* tex = billboardTexture(b);
            if (!tex)
                continue;
            double corners[4][3];
            // Same call and camera pose as in picking, so a click meets the rectangle that is
            // drawn.
            billboardCorners(b, pose, corners);
            drawPicture(corners, tex, b.alpha != 0);
            if (selected)
            {
                // Four edges as separate point pairs 0-1, 1-2, 2-3 and 3-0, eight points in all,
                // as GL_LINES expects.
                std::vector<float> outline;
                for (int k = 0; k < 4; ++k)
                    for (const int c : {k, (k + 1) % 4})
                        outline.insert(outline.end(),
                                       {float(corners[c][0]), float(corners[c][1]), float(corners[c][2])});
                drawColored(GL_LINES, outline, overlay.measureLook.selectedRgb, 2.0f, true);
            }
        }
    }

    void drawMeasures(Engine& engine)
    {
        const Overlay& overlay = engine.overlay();
        const MeasureLook& look = overlay.measureLook;
        if (engine.flagOr(OV3D_FLAG_SHOW_MEASURE_LINES, 1) != 0)
        {
            // Either switch is enough to let the model hide the lines; with both off they are
            // drawn over it.
            const bool depth = look.depthTest != 0 || engine.flagOr(OV3D_FLAG_MEASURE_DEPTH_TEST, 0) != 0;
            for (std::size_t i = 0; i < overlay.measures.size(); ++i)
            {
                const MeasureItem& m = overlay.measures[i];
                if (!m.visible)
                    continue;
                const bool selected = static_cast<int>(i) == overlay.selectedMeasure;
                drawLine(m.v1, m.v2, selected ? look.selectedRgb : m.rgb, m.width_px, depth);
                if (look.verticesFlag)
                {
                    drawPoint(m.v1, look.point1Rgb, look.pointSize_px, depth);
                    drawPoint(m.v2, look.point2Rgb, look.pointSize_px, depth);
                }
                if (m.observer)
                {
                    const ObserverLook& o = engine.observerLook;
                    if (o.lineFlag)
                        drawLine(m.observerPoint, m.v2, o.lineRgb, o.width_px, depth);
                    if (o.pointFlag)
                        drawPoint(m.observerPoint, o.pointRgb, o.size_px, depth);
                }
                if (m.obstruction && look.obstructionFlag)
                    drawPoint(m.obstructionPoint, look.obstructionRgb, look.obstructionSize_px, depth);
            }
        }
        // The rubber band of the mesh-location mode.
        const RubberBand& band = overlay.rubberBand;
        const MeshLocationLook& l = engine.meshLocationLook;
        const bool depth = l.depthTest != 0;
        // Outside the measure-line switch, so the band shows even with measure lines off. It needs
        // both points, while the single points below need just their own hit.
        if (band.point1.hit && band.point2.hit)
        {
            const RubberPoint start = band.observerPoint();
            drawLine(start.xyz, band.point2.xyz, l.lineRgb, l.lineWidth_px, depth);
            if (band.observerOn)
            {
                const ObserverLook& o = engine.observerLook;
                if (o.lineFlag)
                    drawLine(band.point1.xyz, start.xyz, o.lineRgb, o.width_px, depth);
                if (o.pointFlag)
                    drawPoint(start.xyz, o.pointRgb, o.size_px, depth);
            }
        }
        if (l.pointsFlag)
        {
            if (band.point1.hit)
                drawPoint(band.point1.xyz, l.point1Rgb, l.pointSize_px, depth);
            if (band.point2.hit)
                drawPoint(band.point2.xyz, l.point2Rgb, l.pointSize_px, depth);
        }
        const ObstructionLook& ob = engine.obstructionLook;
        if (band.obstruction.hit && ob.display)
            drawPoint(band.obstruction.xyz, ob.rgb, ob.size_px, depth);
    }

    // Centre and radius of everything drawn, and the height range of the shown layers.
    void bounds(Engine& engine, QVector3D& centre, float& radius, float heightRange[2])
    {
        // lo and hi have no value until the first grow, which copies its box because any is still
        // false.
        float lo[3], hi[3];
        bool any = false;
        auto grow = [&](const float a[3], const float b[3])
        {
            for (int i = 0; i < 3; ++i)
            {
                lo[i] = any ? std::min(lo[i], a[i]) : a[i];
                hi[i] = any ? std::max(hi[i], b[i]) : b[i];
            }
            any = true;
        };
        Scene& scene = engine.scene();
        for (std::size_t i = 0; i < scene.layerCount(); ++i)
        {
            const GpuLayer& gpu = layers[scene.layer(i).id()];
            if (scene.layer(i).shown && gpu.hasExtent)
                grow(gpu.min, gpu.max);
        }
        // Taken before the overlay grows the box, so markers above the model do not stretch the
        // height colours. With no shown layer the range is 0 to 1.
        heightRange[0] = any ? lo[2] : 0.0f;
        heightRange[1] = any ? hi[2] : 1.0f;
        auto growPoint = [&](const double p[3], double r)
        {
            const float a[3] = {float(p[0] - r), float(p[1] - r), float(p[2] - r)};
            const float b[3] = {float(p[0] + r), float(p[1] + r), float(p[2] + r)};
            grow(a, b);
        };
        const Overlay& overlay = engine.overlay();
        for (const auto& m : overlay.measures)
            growPoint(m.v1, 0), growPoint(m.v2, 0);
        for (const auto& b : overlay.billboards)
            growPoint(b.pivot, b.height_m * 2), growPoint(b.position, 0);
        for (const auto& s : overlay.spheres)
            growPoint(s.centre, s.diameter_m);
        if (!any)
        {
            centre = QVector3D(0, 0, 0);
            radius = 1.0f;
            return;
        }
        centre = QVector3D((lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2);
        // Half the diagonal: a box from (0, 0, 0) to (2, 4, 4) has its centre at (1, 2, 2) and a
        // radius of 3. projectionFor places the near and far planes from it.
        radius = (QVector3D(hi[0], hi[1], hi[2]) - centre).length();
    }
};

Renderer::Renderer() = default;
Renderer::~Renderer() = default;

// Needs a current context. On failure error carries the shader log and m_impl stays empty, which
// makes render return at once.
bool Renderer::initialize(std::string& error)
{
    m_impl = std::make_unique<Impl>();
    m_impl->initializeOpenGLFunctions();
    auto build = [&](QOpenGLShaderProgram& program, const char* vs, const char* fs)
    {
        if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, vs) ||
            !program.addShaderFromSourceCode(QOpenGLShader::Fragment, fs) || !program.link())
        {
            error = "OpenGL shader: " + program.log().toStdString();
            return false;
        }
        return true;
    };
    if (!build(m_impl->mesh, shaders::kMeshVertexShader, shaders::kMeshFragmentShader) ||
        !build(m_impl->color, shaders::kColorVertexShader, shaders::kColorFragmentShader))
    {
        m_impl.reset();
        return false;
    }
    m_impl->glGenBuffers(1, &m_impl->stream);
    return true;
}

void Renderer::render(Engine& engine, const FrameSpec& spec)
{
    if (!m_impl)
        return;
    Impl& gl = *m_impl;
    // Order matters: bounds reads the extents that syncScene computes, and unused textures go
    // before ready ones are taken, so no picture is uploaded just to be dropped.
    gl.syncScene(engine.scene());
    gl.dropUnusedTextures(engine.scene());
    gl.settleReadyTextures(engine);

    QVector3D centre;
    float radius = 1.0f, heightRange[2] = {0, 1};
    gl.bounds(engine, centre, radius, heightRange);
    const ViewPose pose = engine.cameras().activePose();
    gl.projection = projectionFor(pose, spec, centre, radius);
    gl.pixelScale = spec.pixelScale;

    // The viewport covers the tile alone; its place in the whole picture is already in the
    // projection.
    gl.glViewport(0, 0, spec.tileWidth_px, spec.tileHeight_px);
    gl.glClearColor(0.55f, 0.65f, 0.78f, 1.0f);
    gl.glClearDepthf(1.0f);
    gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // State is set afresh each frame, because other code drawing in the same context may have
    // changed it.
    gl.glEnable(GL_DEPTH_TEST);
    // Equal depth passes, so something drawn later over the same surface, such as a billboard's
    // outline, wins.
    gl.glDepthFunc(GL_LEQUAL);
    gl.glDisable(GL_BLEND);
    gl.glEnable(kProgramPointSize);
    gl.glFrontFace(GL_CCW);
    gl.glCullFace(GL_BACK);

    // Measures come last because with the depth test off they cover whatever is already there.
    gl.drawLayers(engine, heightRange, spec.completeTextures);
    gl.drawSpheres(engine);
    gl.drawBillboards(engine, pose);
    gl.drawMeasures(engine);

    // Returns the context without depth test, program point sizes or a bound program for whoever
    // draws next.
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(kProgramPointSize);
    gl.glUseProgram(0);
    ++m_frames;
}

} // namespace mx::engine
