// GLSL 3.30 sources of the renderer. Colours arrive as authored (sRGB) and are lit in linear
// space in a half-float target; the final pass tone-maps and encodes for the screen.
#pragma once

namespace engine::gl::shaders {

// Places lit surfaces and prepares their shadow lookup. The normal is normalised before use
// because uShadowNormalOffset is a world distance: the lookup point moves that far off the
// surface, which keeps it from shadowing itself. uUvST holds scale in xy and offset in zw, so a
// coordinate of 0.5 with scale 2 and offset 0.25 becomes 1.25. The position is invariant and
// computed model first, then view-projection, exactly as in kDepthVertex; given equal matrices
// both yield the same depth, so change the two together.
inline constexpr const char* kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMat;
uniform mat4 uShadowMat;
uniform vec4 uUvST;
uniform float uShadowNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadow;
invariant gl_Position;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = normalize(uNormalMat * aNormal);
    vUv = aUv * uUvST.xy + uUvST.zw;
    vShadow = uShadowMat * vec4(w.xyz + vNormal * uShadowNormalOffset, 1.0);
    gl_Position = uViewProj * w;
}
)";

// Shared lighting helpers: hemisphere ambient, the sun with its shadow map, lamps, fog.
// Compiled after "#version" and the defines SHADOW_MODE (0 none, 1 hard, 2 soft) and FOG_MODE
// (0 none, 1 linear, 2 exp, 3 exp2): a program per combination, so no fragment pays for a
// branch it does not take (a software renderer runs both sides of every branch).
inline constexpr const char* kLightingGlsl = R"(
uniform vec3 uCamPos;
uniform vec3 uSunDir;      // the way sunlight travels
uniform vec3 uSunColor;    // linear, times intensity
uniform vec3 uAmbSky;
uniform vec3 uAmbEq;
uniform vec3 uAmbGround;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform float uShadowDistance;
uniform int uLightCount;
uniform vec4 uLightPos[8];    // xyz, range
uniform vec4 uLightColor[8];  // rgb linear times intensity, w: 1 spot
uniform vec4 uLightDir[8];    // xyz forward, w: cos of half angle
uniform vec3 uFogColor;
uniform vec3 uFogParams;      // density, start, end
vec3 toLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }
vec3 hemisphere(vec3 n) {
    return n.y > 0.0 ? mix(uAmbEq, uAmbSky, n.y) : mix(uAmbEq, uAmbGround, -n.y);
}
float sunShadow(vec4 sc, vec3 world) {
#if SHADOW_MODE == 0
    return 1.0;
#else
    vec3 p = sc.xyz / sc.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
#if SHADOW_MODE == 1
    float s = texture(uShadowMap, p);
#else
    // Four filtered lookups two texels apart: each compares four texels, so the edge is
    // blended over a 4x4 block.
    vec2 o = vec2(uShadowTexel);
    float s = 0.25 * (texture(uShadowMap, vec3(p.xy + vec2(-o.x, -o.y), p.z)) +
                      texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), p.z)) +
                      texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), p.z)) +
                      texture(uShadowMap, vec3(p.xy + vec2(o.x, o.y), p.z)));
#endif
    float d = length(world - uCamPos) / max(uShadowDistance, 1.0);
    return mix(s, 1.0, smoothstep(0.8, 1.0, d));
#endif
}
vec3 lamps(vec3 world, vec3 n, vec3 v, float shin, float specK, vec3 albedo) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 l = uLightPos[i].xyz - world;
        float d = length(l);
        l /= max(d, 1e-4);
        float r = uLightPos[i].w;
        float a = clamp(1.0 - (d * d) / (r * r), 0.0, 1.0);
        a = a * a / (1.0 + d * d * 0.08);
        if (uLightColor[i].w > 0.5) {
            float c = dot(-l, uLightDir[i].xyz);
            a *= smoothstep(uLightDir[i].w, mix(uLightDir[i].w, 1.0, 0.35), c);
        }
        float ndl = max(dot(n, l), 0.0);
        vec3 h = normalize(l + v);
        float sp = pow(max(dot(n, h), 0.0), shin) * specK;
        sum += uLightColor[i].rgb * a * (albedo * ndl + vec3(sp) * ndl);
    }
    return sum;
}
float fogFactor(vec3 world) {
#if FOG_MODE == 0
    return 1.0;
#else
    float d = length(world - uCamPos);
#if FOG_MODE == 1
    return clamp((uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 1e-3), 0.0, 1.0);
#elif FOG_MODE == 2
    return exp(-uFogParams.x * d);
#else
    float k = uFogParams.x * d;
    return exp(-k * k);
#endif
#endif
}
vec3 applyFog(vec3 c, vec3 world) { return mix(uFogColor, c, fogFactor(world)); }
)";

// Lit surfaces; compiled after "#version", the defines of kLightingGlsl, UNLIT and HAS_TEX
// (0 or 1), and kLightingGlsl. What depends on the material alone comes worked out from the
// renderer: the colour and emission in linear light, the shininess and the specular factor.
inline constexpr const char* kLitFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadow;
uniform vec4 uColor;        // linear rgb, alpha
uniform vec3 uEmission;     // linear
uniform float uSmooth;
uniform float uMetal;
uniform float uShininess;   // exp2(10 smoothness + 1)
uniform float uSpecK;       // the specular factor for that shininess and metalness
uniform sampler2D uTex;
out vec4 oColor;
void main() {
#if HAS_TEX
    vec4 tex = texture(uTex, vUv);
    vec4 base = vec4(uColor.rgb * toLinear(tex.rgb), uColor.a * tex.a);
#else
    vec4 base = uColor;
#endif
#if UNLIT
    oColor = vec4(applyFog(base.rgb + uEmission, vWorld), base.a);
#else
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 v = normalize(uCamPos - vWorld);
    float shin = uShininess;
    float specK = uSpecK;
    vec3 albedo = base.rgb * (1.0 - 0.75 * uMetal);
    vec3 l = -uSunDir;
    float ndl = max(dot(n, l), 0.0);
    float sh = sunShadow(vShadow, vWorld);
    vec3 h = normalize(l + v);
    float specular = pow(max(dot(n, h), 0.0), shin) * specK * ndl;
    vec3 amb = hemisphere(n);
    vec3 c = albedo * amb + (albedo * ndl + vec3(specular) * mix(vec3(1.0), base.rgb, uMetal)) * uSunColor * sh;
    // Sky reflection at grazing angles: glossy paint and glass catch the horizon.
    float g = 1.0 - max(dot(n, v), 0.0);
    float g2 = g * g;
    float fres = g2 * g2 * g;
    vec3 r = reflect(-v, n);
    vec3 env = hemisphere(r) * 1.1;
    c += env * mix(0.04, 0.9, uMetal) * (0.25 + 0.75 * fres) * uSmooth * mix(1.0, 0.55, 1.0 - sh);
    c += lamps(vWorld, n, v, shin, specK, albedo);
    c += uEmission;
    oColor = vec4(applyFog(c, vWorld), base.a);
#endif
}
)";

// The depth-only counterpart of kLitVertex, run by renderShadowMap with the sun's matrix as
// uViewProj. It reads just the position, at the same attribute location 0, so the mesh's vertex
// array serves both programs. The brackets matter: multiplying the two matrices together first
// could round differently and break the match with the lit pass that invariant is there to keep.
inline constexpr const char* kDepthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
invariant gl_Position;
void main() { gl_Position = uViewProj * (uModel * vec4(aPos, 1.0)); }
)";

// Has no outputs, as the rasteriser writes the depth by itself. Materials are not consulted, so a
// texture's alpha cuts no holes into a shadow.
inline constexpr const char* kDepthFragment = R"(#version 330 core
void main() {}
)";

// Covers the screen with one oversized triangle made from gl_VertexID, so a draw of three vertices
// needs no vertex buffer, only a bound vertex array. The corners are (-1,-1), (3,-1) and (-1,3);
// clipping trims them to the screen, where vUv runs from 0 to 1. One triangle also avoids the
// diagonal seam of a quad. It lies at depth 1, so against a cleared depth buffer GL_LESS rejects
// it: the test must be off or allow equality. It winds counter-clockwise, which is a back face
// under the renderer's GL_CW setting, so back-face culling must be off as well.
inline constexpr const char* kFullscreenVertex = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexID == 1) ? 3.0 : -1.0, (gl_VertexID == 2) ? 3.0 : -1.0);
    vUv = p * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The sky; compiled after "#version" and the defines STARS and FOG (0 or 1). Its colours
// arrive in linear light.
inline constexpr const char* kSkyFragment = R"(
in vec2 vUv;
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform float uStars;
uniform vec3 uFogColor;
out vec4 oColor;
float hash(vec3 p) { return fract(sin(dot(p, vec3(12.9898, 78.233, 37.719))) * 43758.5453); }
void main() {
    vec4 w = uInvViewProj * vec4(vUv * 2.0 - 1.0, 1.0, 1.0);
    vec3 d = normalize(w.xyz / w.w - uCamPos);
    float t = d.y;
    vec3 c = t >= 0.0 ? mix(uHorizon, uTop, pow(max(t, 0.0), 0.55)) : mix(uHorizon, uGround, pow(max(-t, 0.0), 0.35));
    vec3 toSun = -uSunDir;
    float s = max(dot(d, toSun), 0.0);
    float s2 = s * s, s6 = s2 * s2 * s2, s12 = s6 * s6, s24 = s12 * s12, s48 = s24 * s24;
    c += uSunColor * (pow(s, 900.0) * 12.0 + s48 * 0.35 + s6 * 0.08) * step(-0.02, t);
#if STARS
    if (t > 0.0) {
        vec3 q = d * 300.0;
        vec3 cell = floor(q);
        float h = hash(cell);
        // A point of light somewhere in the cell, a little over a pixel across.
        vec3 at = cell + 0.5 + (vec3(hash(cell + 1.0), hash(cell + 2.0), hash(cell + 3.0)) - 0.5) * 0.6;
        float r = length(q - at);
        float star = step(0.992, h) * (1.0 - smoothstep(0.05, 0.16, r)) * smoothstep(0.0, 0.2, t);
        float twinkle = 0.5 + 0.5 * hash(cell + 7.0);
        c += vec3(0.9, 0.95, 1.0) * star * twinkle * uStars * 2.0;
    }
#endif
#if FOG
    c = mix(uFogColor, c, smoothstep(-0.02, 0.22, t));
#endif
    oColor = vec4(c, 1.0);
}
)";

// The corners arrive in world space, so there is no model matrix and blobs of many objects can
// share one buffer and one draw. The strength of each blob travels as the third component beside
// its texture coordinates, which lets blobs in the same draw differ in darkness; give all corners
// of a blob the same value, or it will fade across the quad.
inline constexpr const char* kBlobVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aUvAlpha;
uniform mat4 uViewProj;
out vec3 vUvAlpha;
void main() {
    vUvAlpha = aUvAlpha;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kBlobFragment = R"(#version 330 core
in vec3 vUvAlpha;
out vec4 oColor;
void main() {
    vec2 p = vUvAlpha.xy * 2.0 - 1.0;
    float r = length(p);
    float a = 1.0 - smoothstep(0.25, 1.0, r);
    oColor = vec4(0.0, 0.0, 0.0, a * a * vUvAlpha.z);
}
)";

inline constexpr const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec3 aCenter;
layout(location = 1) in vec2 aOffset;   // metres along the camera's right and up
layout(location = 2) in vec4 aColor;    // sRGB, straight alpha
layout(location = 3) in vec2 aUv;
uniform mat4 uViewProj;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec4 vColor;
out vec2 vUv;
out vec3 vWorld;
void main() {
    vec3 w = aCenter + uCamRight * aOffset.x + uCamUp * aOffset.y;
    vWorld = w;
    vColor = aColor;
    vUv = aUv;
    gl_Position = uViewProj * vec4(w, 1.0);
}
)";

// Billboards; compiled after "#version", the defines of kLightingGlsl and kLightingGlsl.
inline constexpr const char* kParticleFragment = R"(
in vec4 vColor;
in vec2 vUv;
in vec3 vWorld;
uniform sampler2D uTex;
uniform int uAdditive;
uniform int uSoft;
uniform sampler2D uDepth;
uniform vec2 uTargetSize;
uniform vec3 uClip;   // near, far, 1 when orthographic
out vec4 oColor;
float viewDepth(float d) {
    if (uClip.z > 0.5) return uClip.x + d * (uClip.y - uClip.x);
    float z = d * 2.0 - 1.0;
    return 2.0 * uClip.x * uClip.y / (uClip.y + uClip.x - z * (uClip.y - uClip.x));
}
void main() {
    vec4 t = texture(uTex, vUv);
    float a = t.a * vColor.a;
    if (uSoft != 0) {
        float scene = viewDepth(texture(uDepth, gl_FragCoord.xy / uTargetSize).r);
        a *= clamp((scene - viewDepth(gl_FragCoord.z)) / 0.6, 0.0, 1.0);
    }
    vec3 c = toLinear(vColor.rgb * t.rgb);
    if (uAdditive != 0) {
        // Premultiplied and added; fog thins glows with distance.
        oColor = vec4(c * a * 1.3 * fogFactor(vWorld), 0.0);
    } else {
        oColor = vec4(applyFog(c, vWorld), a);
    }
}
)";

// Keeps only the light above the threshold, as the source for the bloom. It averages four diagonal
// taps, uTexel apart from the centre, so a single bright pixel flickers less when the target is
// smaller than the source. Brightness is the largest channel, so a strong pure blue counts as much
// as white. All channels are scaled by the same factor, which keeps the hue: with a threshold of
// 1, the colour (4, 2, 1) gives a factor of 0.75 and becomes (3, 1.5, 0.75). At or below the
// threshold the result is black, and the 1e-4 floor avoids dividing by zero there.
inline constexpr const char* kBrightFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSrc;
uniform float uThreshold;
uniform vec2 uTexel;
out vec4 oColor;
void main() {
    vec3 c = vec3(0.0);
    c += texture(uSrc, vUv + uTexel * vec2(-1, -1)).rgb;
    c += texture(uSrc, vUv + uTexel * vec2(1, -1)).rgb;
    c += texture(uSrc, vUv + uTexel * vec2(-1, 1)).rgb;
    c += texture(uSrc, vUv + uTexel * vec2(1, 1)).rgb;
    c *= 0.25;
    float l = max(max(c.r, c.g), c.b);
    float k = max(l - uThreshold, 0.0) / max(l, 1e-4);
    oColor = vec4(c * k, 1.0);
}
)";

// Blurs along one direction, so a round blur takes two runs, one with uStep along x and one along
// y. uStep is a texel in texture coordinates, such as (1/640, 0). The odd offsets fall between
// texels on purpose: with linear filtering each outer fetch blends two neighbours, and five
// fetches cover nine texels. A source with nearest filtering would lose that. The weights add up
// to 1 (0.227027 + 2 * 0.316216 + 2 * 0.070270), so repeated passes neither brighten nor darken
// the picture; keep that sum when changing them. The source must not be the texture being drawn
// into.
inline constexpr const char* kBlurFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uSrc;
uniform vec2 uStep;
out vec4 oColor;
void main() {
    vec3 c = texture(uSrc, vUv).rgb * 0.227027;
    c += texture(uSrc, vUv + uStep * 1.3846).rgb * 0.316216;
    c += texture(uSrc, vUv - uStep * 1.3846).rgb * 0.316216;
    c += texture(uSrc, vUv + uStep * 3.2308).rgb * 0.070270;
    c += texture(uSrc, vUv - uStep * 3.2308).rgb * 0.070270;
    oColor = vec4(c, 1.0);
}
)";

// The final pass; compiled after "#version" and the defines POST (grading, vignette and grain)
// and BLOOM (0 or 1), a program per combination.
inline constexpr const char* kCompositeFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
uniform sampler2D uBloom;
uniform float uBloomIntensity;
uniform vec3 uGrade;        // exposure times the colour filter, linear
uniform float uContrast;
uniform float uSaturation;
uniform float uVignette;
out vec4 oColor;
vec3 aces(vec3 x) { return clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0); }
void main() {
    vec3 c = texture(uScene, vUv).rgb;
#if !POST
    oColor = vec4(pow(clamp(c, 0.0, 1.0), vec3(1.0 / 2.2)), 1.0);
#else
#if BLOOM
    c += texture(uBloom, vUv).rgb * uBloomIntensity;
#endif
    c = aces(c * uGrade);
    c = pow(c, vec3(1.0 / 2.2));
    float l = dot(c, vec3(0.2126, 0.7152, 0.0722));
    c = mix(vec3(l), c, uSaturation);
    c = (c - 0.5) * uContrast + 0.5;
    vec2 q = (vUv - 0.5) * vec2(1.0, 0.8);
    float d = sqrt(dot(q, q)) * 1.6;
    c *= 1.0 - uVignette * smoothstep(0.45, 1.15, d);
    // A little noise against banding in dark gradients (a gradient noise: no sine).
    float n = fract(52.9829189 * fract(dot(gl_FragCoord.xy, vec2(0.06711056, 0.00583715))));
    c += (n - 0.5) / 255.0;
    oColor = vec4(clamp(c, 0.0, 1.0), 1.0);
#endif
}
)";

}  // namespace engine::gl::shaders
