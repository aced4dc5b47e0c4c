#include "engine/io/ModelIo.h"
#include "engine/scene/Scene.h"

#include "platform/AtomicWrite.h"

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdio>
#include <memory>

namespace mx::engine
{

namespace
{

std::string folderOf(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

Material materialOf(const aiMaterial *m, const std::string &folder)
{
    Material out;
    if (!m)
        return out;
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

void addNode(const aiScene *scene, const aiNode *node, const aiMatrix4x4 &parent, bool isRoot,
             const std::string &folder, LayerList &layers, int depth)
{
    if (depth > 200)
        return;
    // The root's transform is the importer's own axis change; files are taken as stored.
    const aiMatrix4x4 m = isRoot ? parent : parent * node->mTransformation;
    aiMatrix3x3 normalMatrix(m);
    for (unsigned k = 0; k < node->mNumMeshes; ++k)
    {
        if (node->mMeshes[k] >= scene->mNumMeshes)
            continue;
        const aiMesh *mesh = scene->mMeshes[node->mMeshes[k]];
        auto l = std::make_unique<Layer>();
        l->name = mesh->mName.length ? mesh->mName.C_Str() : node->mName.C_Str();
        if (l->name.empty())
            l->name = "mesh_" + std::to_string(layers.size() + 1);
        if (mesh->mMaterialIndex < scene->mNumMaterials)
            l->material = materialOf(scene->mMaterials[mesh->mMaterialIndex], folder);
        const bool lines = mesh->mPrimitiveTypes == aiPrimitiveType_LINE;
        auto point = [&](unsigned i, std::vector<double> &out)
        {
            const aiVector3D p = m * mesh->mVertices[i];
            out.insert(out.end(), {double(p.x), double(p.y), double(p.z)});
        };
        if (lines)
        {
            for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            {
                const aiFace &face = mesh->mFaces[f];
                for (unsigned c = 0; c + 1 < face.mNumIndices; ++c)
                    if (face.mIndices[c] < mesh->mNumVertices && face.mIndices[c + 1] < mesh->mNumVertices)
                    {
                        point(face.mIndices[c], l->lineVertices);
                        point(face.mIndices[c + 1], l->lineVertices);
                    }
            }
        }
        else
        {
            for (unsigned i = 0; i < mesh->mNumVertices; ++i)
                point(i, l->positions);
            if (mesh->HasNormals())
                for (unsigned i = 0; i < mesh->mNumVertices; ++i)
                {
                    aiVector3D n = normalMatrix * mesh->mNormals[i];
                    n.NormalizeSafe();
                    l->normals.insert(l->normals.end(), {n.x, n.y, n.z});
                }
            if (mesh->HasTextureCoords(0))
                for (unsigned i = 0; i < mesh->mNumVertices; ++i)
                    l->texCoords.insert(l->texCoords.end(),
                                        {mesh->mTextureCoords[0][i].x, mesh->mTextureCoords[0][i].y});
            for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            {
                const aiFace &face = mesh->mFaces[f];
                if (face.mNumIndices != 3)
                    continue;
                if (face.mIndices[0] >= mesh->mNumVertices || face.mIndices[1] >= mesh->mNumVertices ||
                    face.mIndices[2] >= mesh->mNumVertices)
                    continue;
                l->triangles.insert(l->triangles.end(),
                                    {face.mIndices[0], face.mIndices[1], face.mIndices[2]});
            }
        }
        if (l->faceCount() || l->lineVertexCount())
            layers.push_back(std::move(l));
    }
    for (unsigned c = 0; c < node->mNumChildren; ++c)
        addNode(scene, node->mChildren[c], m, false, folder, layers, depth + 1);
}

} // namespace

bool readWithAssimp(const std::string &path, LayerList &layers, std::string &error)
{
    Assimp::Importer importer;
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT);
    const aiScene *scene = nullptr;
    try
    {
        scene = importer.ReadFile(path, aiProcess_Triangulate | aiProcess_SortByPType);
    }
    catch (const std::exception &e)
    {
        error = path + ": " + e.what();
        return false;
    }
    if (!scene || !scene->mRootNode)
    {
        error = path + ": " + importer.GetErrorString();
        return false;
    }
    LayerList read;
    addNode(scene, scene->mRootNode, aiMatrix4x4(), true, folderOf(path), read, 0);
    if (read.empty())
    {
        error = path + ": the file holds no mesh or lines";
        return false;
    }
    for (auto &l : read)
        layers.push_back(std::move(l));
    return true;
}

bool writeWithAssimp(const std::string &path, const char *formatId, const std::vector<const Layer *> &layers,
                     const WriteOptions &options, std::string &error)
{
    std::vector<const Layer *> meshes;
    for (const Layer *l : layers)
        if (l->faceCount())
            meshes.push_back(l);
    if (meshes.empty())
    {
        error = "no mesh to write";
        return false;
    }
    auto scene = std::make_unique<aiScene>();
    scene->mRootNode = new aiNode("root");
    scene->mNumMeshes = static_cast<unsigned>(meshes.size());
    scene->mMeshes = new aiMesh *[meshes.size()];
    scene->mNumMaterials = scene->mNumMeshes;
    scene->mMaterials = new aiMaterial *[meshes.size()];
    scene->mRootNode->mNumMeshes = scene->mNumMeshes;
    scene->mRootNode->mMeshes = new unsigned[meshes.size()];
    for (std::size_t i = 0; i < meshes.size(); ++i)
    {
        const Layer &l = *meshes[i];
        auto *material = new aiMaterial();
        aiString name(l.name);
        material->AddProperty(&name, AI_MATKEY_NAME);
        const aiColor3D diffuse(l.material.diffuse[0], l.material.diffuse[1], l.material.diffuse[2]);
        material->AddProperty(&diffuse, 1, AI_MATKEY_COLOR_DIFFUSE);
        float opacity = l.material.opacity;
        material->AddProperty(&opacity, 1, AI_MATKEY_OPACITY);
        if (!l.material.textureFile.empty())
        {
            const auto slash = l.material.textureFile.find_last_of('/');
            aiString tex(l.material.textureFile.substr(slash == std::string::npos ? 0 : slash + 1));
            material->AddProperty(&tex, AI_MATKEY_TEXTURE_DIFFUSE(0));
        }
        scene->mMaterials[i] = material;

        auto *mesh = new aiMesh();
        scene->mMeshes[i] = mesh;
        scene->mRootNode->mMeshes[i] = static_cast<unsigned>(i);
        mesh->mName = aiString(l.name);
        mesh->mMaterialIndex = static_cast<unsigned>(i);
        mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
        const std::size_t nv = l.vertexCount();
        mesh->mNumVertices = static_cast<unsigned>(nv);
        mesh->mVertices = new aiVector3D[nv];
        for (std::size_t v = 0; v < nv; ++v)
        {
            double q[3];
            toFilePoint(&l.positions[3 * v], options, q);
            mesh->mVertices[v] = aiVector3D(float(q[0]), float(q[1]), float(q[2]));
        }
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
            aiFace &face = mesh->mFaces[f];
            face.mNumIndices = 3;
            face.mIndices = new unsigned[3];
            for (int k = 0; k < 3; ++k)
                face.mIndices[k] = l.triangles[3 * f + k];
        }
    }
    Assimp::Exporter exporter;
    const aiExportDataBlob *blob = nullptr;
    try
    {
        blob = exporter.ExportToBlob(scene.get(), formatId);
    }
    catch (const std::exception &e)
    {
        error = e.what();
        return false;
    }
    if (!blob)
    {
        error = std::string("model export failed: ") + exporter.GetErrorString();
        return false;
    }
    return platform::writeAtomically(path, std::string(static_cast<const char *>(blob->data), blob->size),
                                     error);
}

} // namespace mx::engine
