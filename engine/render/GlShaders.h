// GlShaders: the GL backend's shader bodies. Each body is written in the common subset of
// GLSL 3.30 core and GLSL ES 3.00 and gets one of the two headers below when compiled, so
// the same text serves desktop GL and GLES contexts.
// Depends on: nothing.
#pragma once

namespace eng::gl {

// Holds GLSL text for three programs, each a vertex and fragment pair: lit meshes, the shadow
// depth pass and screen-space UI. The shadow pair draws the depth that the mesh fragment body
// later compares against through uShadowMap, so both must be given the same uLightViewProjection.
// The bodies carry no #version line, so a header has to come first in the compiled source.
inline constexpr const char* kDesktopHeader = "#version 330 core\n";
// GLSL ES gives fragment shaders no default precision for float or sampler2DShadow, so the mesh
// body would not compile there without these lines.
inline constexpr const char* kEsHeader =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";

// Attribute locations shared by the mesh and shadow programs.
enum MeshAttribute : unsigned {
  kAttrPosition = 0,
  kAttrNormal = 1,
  kAttrUv = 2,
  // A matrix takes one location per vec4 column, so the next free location is 7.
  kAttrModel0 = 3,  // four columns: 3..6
  kAttrColor = 7,
  kAttrUvTransform = 8,
  kAttrFlags = 9,
};

// The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1, 1),
// normal (1, 1, 0) becomes (0.5, 1, 0) before normalizing. A zero scale on an axis leaves the
// inverse undefined. aUvTransform is scale in xy, then offset in zw.
inline constexpr const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec4 aColor;
layout(location = 8) in vec4 aUvTransform;
layout(location = 9) in vec4 aFlags;

uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
uniform float uShadowNormalOffset;

out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadowPosition;
out float vReceiveShadows;

void main() {
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vNormal = normalize(transpose(inverse(mat3(model))) * aNormal);
  vUv = aUv * aUvTransform.xy + aUvTransform.zw;
  vColor = aColor;
  // Looking the shadow up a little off the surface keeps lit faces free of acne.
  vShadowPosition = uLightViewProjection * vec4(world.xyz + vNormal * uShadowNormalOffset, 1.0);
  vReceiveShadows = aFlags.x;
  gl_Position = uViewProjection * world;
}
)";

// Shadow() needs linear filtering and depth comparison on the map. With f = 0.25 on an axis, the
// weights are 1.75 and 1.25 and the lookups sit at base + 0.07 and base + 1.7; weights sum to 3
// per axis, hence the division by 9. Points beyond the map's sides or far depth count as lit.
// Faces turned from the light skip the lookup, since their diffuse term is already zero.
inline constexpr const char* kMeshFragment = R"(
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadowPosition;
in float vReceiveShadows;

uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform int uLit;
uniform int uShadows;
uniform vec2 uShadowTexel;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;

out vec4 fragColor;

// A 3x3 grid of filtered comparisons one texel apart, as four: per axis the grid weighs the four
// texels it touches (1 - f, 1, 1, f), f being the point's place between texel centres, and each
// pair is one filtered lookup placed between its two texels by their weights. Same result, 16
// texel reads instead of 36.
float Shadow() {
  vec3 p = vShadowPosition.xyz / vShadowPosition.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  vec2 t = p.xy / uShadowTexel - 0.5;
  vec2 base = floor(t);
  vec2 f = t - base;
  vec2 wA = 2.0 - f, wB = 1.0 + f;
  vec2 a = (base - 0.5 + 1.0 / wA) * uShadowTexel;
  vec2 b = (base + 1.5 + f / wB) * uShadowTexel;
  float lit = wA.x * wA.y * texture(uShadowMap, vec3(a.x, a.y, p.z)) +
              wB.x * wA.y * texture(uShadowMap, vec3(b.x, a.y, p.z)) +
              wA.x * wB.y * texture(uShadowMap, vec3(a.x, b.y, p.z)) +
              wB.x * wB.y * texture(uShadowMap, vec3(b.x, b.y, p.z));
  return lit / 9.0;
}

void main() {
  vec4 base = vColor * texture(uTexture, vUv);
  if (uLit == 0) {
    fragColor = base;
    return;
  }
  vec3 n = normalize(vNormal);
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
  float diffuse = max(dot(n, -uLightDirection), 0.0);
  float shadow = (uShadows == 1 && vReceiveShadows > 0.5 && diffuse > 0.0) ? Shadow() : 1.0;
  fragColor = vec4(base.rgb * (ambient + uLightColor * diffuse * shadow), base.a);
}
)";

// Positions are not shifted here; the normal offset applies only to the mesh program's lookup.
inline constexpr const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;

uniform mat4 uLightViewProjection;

void main() {
  gl_Position = uLightViewProjection * mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
}
)";

// Depth is written without any fragment output, so an empty main is enough.
inline constexpr const char* kShadowFragment = R"(
void main() {}
)";

// Locations 1 and 2 mean uv and colour here, unlike in MeshAttribute. Position (0, 0) lands at the
// bottom left; on an 800-wide screen x = 600 gives 0.5. z goes straight to clip space, so values
// outside -1..1 are clipped.
inline constexpr const char* kUiVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;

uniform vec2 uScreenSize;

out vec2 vUv;
out vec4 vColor;

void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition.xy / uScreenSize * 2.0 - 1.0, aPosition.z, 1.0);
}
)";

// Texture and vertex colour multiply, alpha included, so a plain coloured quad needs a white texel
// bound.
inline constexpr const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;

uniform sampler2D uTexture;

out vec4 fragColor;

void main() {
  fragColor = vColor * texture(uTexture, vUv);
}
)";

}  // namespace eng::gl
