/*
 * Two shader pairs: one shades meshes with a texture, a plain colour or a height ramp, the other
 * fills points, lines or faces with a single colour. Attributes and uniforms are found by name, so
 * a renamed one must change in the code that sets it too.
 */
#pragma once
// The renderer's shader sources, in the common subset of GLSL 1.10 and GLSL ES 1.00 so that they
// run on desktop OpenGL 2.1 (Mesa llvmpipe included) and on OpenGL ES 2.

namespace mx::engine::shaders
{

// The normal gets w = 0 so that translations do not affect it, and goes to view space for the head
// light. vHeight is taken before uView, so height colours stay put as the camera moves.
inline constexpr const char* kMeshVertexShader = R"(
attribute vec3 aPos;
attribute vec3 aNormal;
attribute vec2 aUv;
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProjection;
varying vec3 vNormal;
varying vec2 vUv;
varying float vHeight;
void main()
{
    vec4 world = uModel * vec4(aPos, 1.0);
    vNormal = (uView * (uModel * vec4(aNormal, 0.0))).xyz;
    vUv = aUv;
    vHeight = world.z;
    gl_Position = uProjection * (uView * world);
}
)";

// The height ramp replaces the texture's colour but keeps its alpha and its discarded texels. With
// a range of 100 to 200, a height of 150 gives t = 0.5; the max() avoids dividing by zero on a
// flat range. Light runs from 0.35 edge-on to 1.0 facing the viewer.
inline constexpr const char* kMeshFragmentShader = R"(
#ifdef GL_ES
precision highp float;
#endif
uniform sampler2D uTexture;
uniform float uUseTexture;
uniform float uTextureAlpha;
uniform vec4 uColor;
uniform float uLit;
uniform float uHeightMap;
uniform vec3 uLowColor;
uniform vec3 uHighColor;
uniform vec2 uHeightRange;
varying vec3 vNormal;
varying vec2 vUv;
varying float vHeight;
void main()
{
    vec4 base = uColor;
    if (uUseTexture > 0.5)
    {
        vec4 texel = texture2D(uTexture, vUv);
        base = vec4(texel.rgb, uTextureAlpha > 0.5 ? texel.a : uColor.a);
        if (base.a < 0.05)
            discard;
    }
    if (uHeightMap > 0.5)
    {
        float t = clamp((vHeight - uHeightRange.x) / max(uHeightRange.y - uHeightRange.x, 0.000001), 0.0, 1.0);
        base.rgb = mix(uLowColor, uHighColor, t);
    }
    float light = 1.0;
    if (uLit > 0.5)
    {
        // A head light that lights both sides: meshes of surveyed models have mixed winding.
        vec3 n = normalize(vNormal);
        light = 0.35 + 0.65 * abs(n.z);
    }
    gl_FragColor = vec4(base.rgb * light, base.a);
}
)";

inline constexpr const char* kColorVertexShader = R"(
attribute vec3 aPos;
uniform mat4 uMvp;
uniform float uPointSize;
void main()
{
    gl_Position = uMvp * vec4(aPos, 1.0);
    gl_PointSize = uPointSize;
}
)";

inline constexpr const char* kColorFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform vec4 uColor;
void main()
{
    gl_FragColor = uColor;
}
)";

} // namespace mx::engine::shaders
