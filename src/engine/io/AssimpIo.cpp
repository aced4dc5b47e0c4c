/*
 * Moves models between files and layers through Assimp. Reading first runs the COB and 3DS checks,
 * then lets the importer build its scene, and addNode() flattens the node tree into layers with
 * the transforms worked into the coordinates. The layers gather in a local list and reach the
 * caller's only once the whole file has been accepted. Writing goes the other way: each layer with
 * faces becomes one mesh with its own material under a single root node, the export is made in
 * memory, and only a finished result is written to the path.
 */
#include "engine/io/ModelIo.h"
#include "engine/scene/Scene.h"

#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace mx::engine
{

namespace
{

std::string folderOf(const std::string& path)
{
    // The slash stays on the folder: "/a/b.obj" gives "/a/", and a bare "b.obj" gives an empty
    // text.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Material materialOf(const aiMaterial* m, const std::string& folder)
{
    Material out;
    if (!m)
        return out;
    // A property the file does not set leaves the default of Material in place. The alpha of the
    // colours is not used; opacity comes from its own key.
    aiColor4D c;
    if (m->Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS)
    {
        out.diffuse[0] = c.r, out.diffuse[1] = c.g, out.diffuse[2] = c.b;
    }
    if (m->Get(AI_MATKEY_COLOR_AMBIENT, c) == AI_SUCCESS)
    {
        out.ambient[0] = c.r, out.ambient[1] = c.g, out.ambient[2] = c.b;
    }
    if (m->Get(AI_MATKEY_COLOR_SPECULAR, c) == AI_SUCCESS)
    {
        out.specular[0] = c.r, out.specular[1] = c.g, out.specular[2] = c.b;
    }
    float opacity = 1.0f;
    if (m->Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS)
        out.opacity = std::clamp(opacity, 0.0f, 1.0f);
    aiString texture;
    if (m->GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS)
        out.textureFile = findCompanionFile(texture.C_Str(), folder);
    return out;
}

// What the importer says is wrong with the file. When a count or a length read from a damaged file
// is absurd, it passes on the C++ library's own text ("std::bad_alloc", "basic_string::
// _M_replace_aux", "vector::reserve"), which tells the user nothing: that is said in plain words.
std::string importerFault(const std::string& text, const std::string& path)
{
    // rfind() with position 0 matches only at the start, so a message that mentions "std::"
    // further on is passed through unchanged.
    const bool libraryText = text.rfind("std::", 0) == 0 || text.rfind("basic_string", 0) == 0 ||
                             text.rfind("vector::", 0) == 0 || text.find("::_M_") != std::string::npos ||
                             text == "bad_array_new_length";
    if (!libraryText)
        return text;
    // Searching for the dot and the slash together keeps a dot in a folder name from counting as
    // an extension: "/a/b.obj" gives "OBJ", while "/a.d/file" stops at the slash and gives
    // "model".
    const auto dot = path.find_last_of("./");
    std::string format =
        dot != std::string::npos && path[dot] == '.' ? platform::toUpperAscii(path.substr(dot + 1)) : "model";
    return "damaged " + format + " file: a count or a length in it is far larger than the file itself";
}

// Adds the meshes of node and its children as layers. Triangles become faces, two-corner faces
// line segments, points are skipped. False with error set when a coordinate is not a number.
bool addNode(const aiScene* scene, const aiNode* node, const aiMatrix4x4& parent, bool isRoot,
             const std::string& folder, LayerList& layers, int depth, std::string& error)
{
    // Bounds the recursion on deeply nested files. The root has depth 0, so nodes below depth 200
    // are left out without an error and the rest of the file is still read.
    if (depth > 200)
        return true;
    // The root's transform is the importer's own axis change; files are taken as stored.
    const aiMatrix4x4 m = isRoot ? parent : parent * node->mTransformation;
    // The 3x3 part leaves out the translation, which must not affect a direction.
    aiMatrix3x3 normalMatrix(m);
    for (unsigned k = 0; k < node->mNumMeshes; ++k)
    {
        if (node->mMeshes[k] >= scene->mNumMeshes)
            continue;
        // A mesh that several nodes refer to becomes a separate layer for each reference, placed
        // by that node's transform.
        const aiMesh* mesh = scene->mMeshes[node->mMeshes[k]];
        auto l = std::make_unique<Layer>();
        l->name = mesh->mName.length ? mesh->mName.C_Str() : node->mName.C_Str();
        if (l->name.empty())
            l->name = "mesh_" + std::to_string(layers.size() + 1);
        if (mesh->mMaterialIndex < scene->mNumMaterials)
            l->material = materialOf(scene->mMaterials[mesh->mMaterialIndex], folder);
        std::vector<double> points;
        points.reserve(3 * std::size_t(mesh->mNumVertices));
        for (unsigned i = 0; i < mesh->mNumVertices; ++i)
        {
            const aiVector3D p = m * mesh->mVertices[i];
            // Tested after the transform, so a matrix that is damaged or overflows is caught as
            // well as a bad vertex. One such point rejects the whole file, even if no face uses
            // it.
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            {
                error = "coordinates that are not numbers in mesh " + l->name;
                return false;
            }
            points.insert(points.end(), {double(p.x), double(p.y), double(p.z)});
        }
        bool hasFaces = false;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
        {
            const aiFace& face = mesh->mFaces[f];
            // Points and faces with more than three corners fail here. The index test must come
            // before the copying below, which reads points[] at these indices.
            bool inRange = face.mNumIndices == 2 || face.mNumIndices == 3;
            for (unsigned c = 0; inRange && c < face.mNumIndices; ++c)
                inRange = face.mIndices[c] < mesh->mNumVertices;
            if (!inRange)
                continue;
            // Triangles keep indices into the shared vertices, while a line copies its two end
            // points, six numbers a segment. A mesh holding both kinds fills both lists of the
            // same layer.
            if (face.mNumIndices == 3)
            {
                l->triangles.insert(l->triangles.end(),
                                    {face.mIndices[0], face.mIndices[1], face.mIndices[2]});
                hasFaces = true;
            }
            else
                for (unsigned c = 0; c < 2; ++c)
                    l->lineVertices.insert(l->lineVertices.end(), &points[3 * std::size_t(face.mIndices[c])],
                                           &points[3 * std::size_t(face.mIndices[c])] + 3);
        }
        if (hasFaces)
        {
            // Moved only after the face loop, because the line segments above still read from
            // points. A layer with nothing but lines gets no positions.
            l->positions = std::move(points);
            if (mesh->HasNormals())
                for (unsigned i = 0; i < mesh->mNumVertices; ++i)
                {
                    aiVector3D n = normalMatrix * mesh->mNormals[i];
                    // The transform may scale, so the length is restored here. A normal of length
                    // zero stays zero.
                    n.NormalizeSafe();
                    if (!std::isfinite(n.x) || !std::isfinite(n.y) || !std::isfinite(n.z))
                        n = aiVector3D(0, 0, 0); // computed anew once the model is open
                    // A value is added even for an unusable normal, so that normal i keeps
                    // belonging to vertex i.
                    l->normals.insert(l->normals.end(), {n.x, n.y, n.z});
                }
            if (mesh->HasTextureCoords(0))
                for (unsigned i = 0; i < mesh->mNumVertices; ++i)
                    l->texCoords.insert(l->texCoords.end(),
                                        {mesh->mTextureCoords[0][i].x, mesh->mTextureCoords[0][i].y});
        }
        // An empty mesh (an STL solid without facets) adds nothing.
        if (l->faceCount() || l->lineVertexCount())
            layers.push_back(std::move(l));
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c)
        if (!addNode(scene, node->mChildren[c], m, false, folder, layers, depth + 1, error))
            return false;
    return true;
}

} // namespace

bool readWithAssimp(const std::string& path, LayerList& layers, std::string& error)
{
    // The importer's COB reader ends the program on some damaged files, and its 3DS reader asks for
    // all the memory a track's key count claims; those files are refused first.
    if (!checkCobFile(path, error) || !check3dsFile(path, error))
    {
        error = path + ": " + error;
        return false;
    }
    // The importer owns the scene and frees it when it goes out of scope. addNode() therefore
    // copies everything the layers need, and no pointer into the scene may outlive this function.
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
    try
    {
        // No sorting by primitive type: it refuses files with an empty mesh (an STL solid
        // without facets next to a real one); the meshes are sorted here instead.
        scene = importer.ReadFile(path, aiProcess_Triangulate);
    }
    catch (const std::exception& e)
    {
        error = path + ": " + importerFault(e.what(), path);
        return false;
    }
    if (!scene || !scene->mRootNode)
    {
        error = path + ": " + importerFault(importer.GetErrorString(), path);
        return false;
    }
    // A failure halfway through the tree leaves the caller's layers untouched. Starting from an
    // empty list also makes the numbers in generated mesh names begin at 1 for each file.
    LayerList read;
    if (!addNode(scene, scene->mRootNode, aiMatrix4x4(), true, folderOf(path), read, 0, error))
    {
        error = path + ": " + error;
        return false;
    }
    if (read.empty())
    {
        error = path + ": the file holds no mesh or lines";
        return false;
    }
    for (auto& l : read)
        layers.push_back(std::move(l));
    return true;
}

bool writeWithAssimp(const std::string& path, const char* formatId, const std::vector<const Layer*>& layers,
                     const WriteOptions& options, std::string& error)
{
    // Layers without faces, such as those holding only lines, are left out. From here on, index i
    // stands for the same entry in meshes, the scene's meshes and its materials.
    std::vector<const Layer*> meshes;
    for (const Layer* l : layers)
        if (l->faceCount())
            meshes.push_back(l);
    if (meshes.empty())
    {
        error = "no mesh to write";
        return false;
    }
    // The aiScene destructor deletes the node tree, the meshes and the materials. They are
    // therefore allocated with plain new, belong to this scene alone and must not be freed here.
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("root");
    scene->mNumMeshes = static_cast<unsigned>(meshes.size());
    scene->mMeshes = new aiMesh*[meshes.size()];
    scene->mNumMaterials = scene->mNumMeshes;
    scene->mMaterials = new aiMaterial*[meshes.size()];
    scene->mRootNode->mNumMeshes = scene->mNumMeshes;
    scene->mRootNode->mMeshes = new unsigned[meshes.size()];
    for (std::size_t i = 0; i < meshes.size(); ++i)
    {
        const Layer& l = *meshes[i];
        auto* material = new aiMaterial();
        aiString name(l.name);
        material->AddProperty(&name, AI_MATKEY_NAME);
        const aiColor3D diffuse(l.material.diffuse[0], l.material.diffuse[1], l.material.diffuse[2]);
        material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
        float opacity = l.material.opacity;
        material->AddProperty(&opacity, 1, AI_MATKEY_OPACITY);
        if (!l.material.textureFile.empty())
        {
            // Only the file name is written, without its folder: "/data/tex/wall.png" becomes
            // "wall.png".
            const auto slash = l.material.textureFile.find_last_of('/');
            aiString tex(l.material.textureFile.substr(slash == std::string::npos ? 0 : slash + 1));
            material->AddProperty(&tex, AI_MATKEY_TEXTURE_DIFFUSE(0));
        }
        scene->mMaterials[i] = material;

        auto* mesh = new aiMesh();
        scene->mMeshes[i] = mesh;
        scene->mRootNode->mMeshes[i] = static_cast<unsigned>(i);
        mesh->mName = aiString(l.name);
        mesh->mMaterialIndex = static_cast<unsigned>(i);
        // Has to agree with the faces filled in below, which all have three corners.
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        const std::size_t nv = l.vertexCount();
        mesh->mNumVertices = static_cast<unsigned>(nv);
        mesh->mVertices = new aiVector3D[nv];
        for (std::size_t v = 0; v < nv; ++v)
        {
            double q[3];
            // The conversion to file coordinates runs in double precision; the narrowing to float
            // comes last.
            toFilePoint(&l.positions[3 * v], options, q);
            mesh->mVertices[v] = aiVector3D(float(q[0]), float(q[1]), float(q[2]));
        }
        // Texture coordinates are written only when there is exactly one pair for each vertex, for
        // example 200 values for 100 vertices. With any other count the mesh goes out without
        // them, as the loop would otherwise read past the end or pair them wrongly.
        if (l.texCoords.size() == 2 * nv)
        {
            mesh->mTextureCoords[0] = new aiVector3D[nv];
            mesh->mNumUVComponents[0] = 2;
            for (std::size_t v = 0; v < nv; ++v)
                mesh->mTextureCoords[0][v] = aiVector3D(l.texCoords[2 * v], l.texCoords[2 * v + 1], 0);
        }
        mesh->mNumFaces = static_cast<unsigned>(l.faceCount());
        mesh->mFaces = new aiFace[l.faceCount()];
        for (std::size_t f = 0; f < l.faceCount(); ++f)
        {
            aiFace& face = mesh->mFaces[f];
            face.mNumIndices = 3;
            // Each aiFace deletes its own index array, so every face needs a separate allocation.
            face.mIndices = new unsigned[3];
            for (int k = 0; k < 3; ++k)
                face.mIndices[k] = l.triangles[3 * f + k];
        }
    }
    // The exporter owns the blob, so it has to stay alive until the bytes have been copied into
    // the string passed to writeAtomically().
    Assimp::Exporter exporter;
    const aiExportDataBlob* blob = nullptr;
    try
    {
        blob = exporter.ExportToBlob(scene.get(), formatId);
    }
    catch (const std::exception& e)
    {
        error = e.what();
        return false;
    }
    // An export can fail without throwing; then the blob is null and the reason is held by the
    // exporter.
    if (!blob)
    {
        error = std::string("model export failed: ") + exporter.GetErrorString();
        return false;
    }
    // Reached only with a complete export in memory, so a failed export does not touch a file
    // already at this path.
    return platform::writeAtomically(path, std::string(static_cast<const char*>(blob->data), blob->size),
                                     error);
}

} // namespace mx::engine
