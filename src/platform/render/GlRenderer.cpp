/*
 * Draws a RenderFrame through OpenGL: GPU objects are made once, then a FramePlan is replayed for
 * each frame. Create runs Init and hands back a renderer only when that succeeds, and later calls
 * need the same context to be current. Draw has the planner fill the plan, uploads its instance,
 * shadow and overlay arrays, and issues opaque meshes, shadows, ground sprites, see-through
 * meshes, effects and UI in that order. The order matters because only the opaque meshes write
 * depth and the later passes blend over what is already there. Mesh and overlay programs share
 * texture units 0 and 1, so passes must bind their own textures again.
 */
#include "platform/render/GlRenderer.h"

// Must come before the include: without it glcorearb.h declares only the function pointer types,
// and the direct gl calls below would not compile.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <map>

#include "platform/core/Log.h"
#include "platform/render/PrimitiveMeshes.h"
#include "platform/render/ProceduralTextures.h"

namespace {

// Shader bodies use only what GLSL 3.30 and GLSL ES 3.00 share; the version line is chosen
// at start from the context.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iEmission;
layout(location = 9) in vec4 iMainST;
layout(location = 10) in vec4 iMasks;
layout(location = 11) in vec4 iFlags;
uniform mat4 uViewProjection;
uniform vec2 uHeightRange;  // mesh-space lowest y, 1 / height
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec2 vMeshUv;
out float vHeight;
flat out vec4 vColor;
flat out vec4 vEmission;
flat out vec4 vMasks;
flat out vec4 vFlags;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Cofactor matrix: the inverse transpose up to scale, right under non-uniform scale.
    mat3 m = mat3(model);
    mat3 cof = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
    vec3 n = normalize(cof * aNormal);
    vec2 uv = aUv;
    if (iFlags.z > 0.5) {
        vec3 an = abs(n);
        uv = an.y >= max(an.x, an.z) ? world.xz : (an.x >= an.z ? world.zy : world.xy);
    }
    vUv = uv * iMainST.xy + iMainST.zw;
    vMeshUv = aUv;
    vHeight = (aPosition.y - uHeightRange.x) * uHeightRange.y;
    vNormal = n;
    vWorld = world.xyz;
    vColor = iColor;
    vEmission = iEmission;
    vMasks = iMasks;
    vFlags = iFlags;
    gl_Position = uViewProjection * world;
}
)";

// Colour leaves premultiplied, as the blend functions in Draw expect. Diffuse light is wrapped: a
// surface edge-on to the light still gets 0.35 / 1.35 = 0.26, and it reaches 0 only at a dot
// product of -0.35. Above 0.8 the result bends towards 1, so 1.0 becomes about 0.93. Emission
// alpha over 0.5 skips lighting. With fill on, emission replaces the colour below height 0.5 -
// vMasks.w instead of being added: a value of 0.25 fills the lowest quarter.
const char* kMeshFragment = R"(
uniform sampler2D uMain;
uniform sampler2D uNoise;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPosition;
// Per batch, so llvmpipe skips the unused work (it runs both sides of varying branches).
uniform bool uMask;
uniform bool uFill;
uniform bool uFlat;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec2 vMeshUv;
in float vHeight;
flat in vec4 vColor;
flat in vec4 vEmission;
flat in vec4 vMasks;
flat in vec4 vFlags;
out vec4 fragColor;
void main() {
    vec4 base = vColor * texture(uMain, vUv);
    vec3 albedo = base.rgb;
    if (uMask && vFlags.x > 0.5) {
        // A band of noise around height 0.5 - offset.y that lightens the surface.
        float centre = 0.5 - vMasks.y;
        float band = 1.0 - smoothstep(0.06, 0.26, abs(vHeight - centre));
        float noise = texture(uNoise, vec2(vMeshUv.x * 2.0 + vMasks.x, vHeight * 1.5 + vMasks.y)).r;
        float m = band * smoothstep(0.3, 0.6, noise * 0.8 + band * 0.35);
        albedo = mix(albedo, min(albedo * 1.8 + vec3(0.16, 0.16, 0.06), vec3(1.0)), m);
    }
    vec3 n;
    if (uFlat) {
        // Faceted: the true face normal from how the position changes across the screen.
        n = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
        if (dot(n, uCameraPosition - vWorld) < 0.0) n = -n;
    } else {
        n = normalize(vNormal);
        if (!gl_FrontFacing) n = -n;
    }
    // Wrapped diffuse keeps the shadow side soft; the sky term lifts upward faces a little.
    float diffuse = clamp((dot(n, -uLightDirection) + 0.35) / 1.35, 0.0, 1.0);
    vec3 ambient = uAmbient * (0.82 + 0.18 * n.y);
    vec3 lit = albedo * (ambient + uLightColor * diffuse);
    // A soft shoulder instead of a hard clip keeps bright, lit faces from going flat.
    lit = min(lit, 0.8) + 0.2 * (1.0 - exp(-max(lit - 0.8, 0.0) * 5.0));
    if (vEmission.a > 0.5) lit = albedo;
    if (uFill && vFlags.y > 0.5) {
        float level = 0.5 - vMasks.w;
        float edge = max(fwidth(vHeight), 0.002);
        float filled = 1.0 - smoothstep(level - edge, level + edge, vHeight);
        lit = mix(lit, vEmission.rgb, filled);
    } else {
        lit += vEmission.rgb;
    }
    fragColor = vec4(lit * base.a, base.a);
}
)";

// Places one flat, horizontal quad per instance: corners run from -1 to 1 and are scaled by
// iRadii.x along X and iRadii.y along Z. The quad is lifted by 0.005 so it does not share a plane
// with the surface under it. The w of iCentre carries the darkness.
const char* kShadowVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCentre;
layout(location = 2) in vec4 iRadii;
uniform mat4 uViewProjection;
out vec2 vCorner;
flat out float vDarkness;
void main() {
    vec3 p = vec3(iCentre.x + aCorner.x * iRadii.x, iCentre.y + 0.005, iCentre.z + aCorner.y * iRadii.y);
    vCorner = aCorner;
    vDarkness = iCentre.w;
    gl_Position = uViewProjection * vec4(p, 1.0);
}
)";

// The distance from the centre turns the square into an ellipse: full darkness up to 0.4 of the
// radius, half at 0.7, none from 1.0 on, so the quad's corners at 1.41 stay clear.
const char* kShadowFragment = R"(
in vec2 vCorner;
flat in float vDarkness;
out vec4 fragColor;
void main() {
    // Dark right under the object, then a wide soft edge.
    float a = vDarkness * (1.0 - smoothstep(0.4, 1.0, length(vCorner)));
    // A warm dark brown rather than black, to suit the palette.
    fragColor = vec4(vec3(0.16, 0.09, 0.05) * a, a);
}
)";

// Shared by the sprite and text programs, so both fragment shaders must accept the same four
// varyings. uMatrix decides the space of the positions: Draw passes the camera matrix for world
// batches and a pixel projection for the UI.
const char* kOverlayVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
layout(location = 4) in vec2 aParams;
uniform mat4 uMatrix;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
flat out vec2 vParams;
void main() {
    vUv = aUv;
    vColor = aColor;
    vOutline = aOutline;
    vParams = aParams;
    gl_Position = uMatrix * vec4(aPosition, 1.0);
}
)";

// The tint is premultiplied here and then multiplied by the texel, so the output is correctly
// premultiplied only if the atlas texels are premultiplied as well.
const char* kSpriteFragment = R"(
uniform sampler2D uSprites;
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
flat in vec2 vParams;
out vec4 fragColor;
void main() {
    fragColor = texture(uSprites, vUv) * vec4(vColor.rgb * vColor.a, vColor.a);
}
)";

// The font texture holds coverage in its red channel. vParams.y is the outline radius in font
// texels; at zero or less the shader returns after one read instead of seventeen. The outline
// shows only where the body does not cover: with body 0.25 and a solid outline of 1, the outline
// adds 0.75 and the alpha comes to 1.
const char* kTextFragment = R"(
uniform sampler2D uFont;
uniform vec2 uFontTexel;
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
flat in vec2 vParams;
out vec4 fragColor;
void main() {
    float body = texture(uFont, vUv).r * vColor.a;
    if (vParams.y <= 0.0) {
        fragColor = vec4(vColor.rgb * body, body);
        return;
    }
    // Outline: the coverage grown by the radius, read from two rings of samples at the
    // eight compass points (a fixed ring of offsets: no trigonometry per pixel).
    const vec2 kRing[8] = vec2[8](vec2(1.0, 0.0), vec2(0.7071068, 0.7071068), vec2(0.0, 1.0),
                                  vec2(-0.7071068, 0.7071068), vec2(-1.0, 0.0), vec2(-0.7071068, -0.7071068),
                                  vec2(0.0, -1.0), vec2(0.7071068, -0.7071068));
    vec2 radius = uFontTexel * vParams.y;
    float ring = 0.0;
    for (int i = 0; i < 8; ++i) {
        vec2 d = kRing[i] * radius;
        ring = max(ring, texture(uFont, vUv + d).r);
        ring = max(ring, texture(uFont, vUv + d * 0.5).r);
    }
    float outline = ring * vOutline.a;
    vec3 rgb = vColor.rgb * body + vOutline.rgb * outline * (1.0 - body);
    fragColor = vec4(rgb, body + outline * (1.0 - body));
}
)";

// Where one built-in mesh lies in the shared index buffer, and the two numbers that map its height
// to 0..1 in the vertex shader. For a mesh from -0.5 to 0.5, minY is -0.5 and invHeight is 1, so y
// = 0.25 gives height 0.75.
struct MeshRange {
    GLsizei indexCount = 0;
    size_t indexOffset = 0;  // bytes
    float minY = 0, invHeight = 1;
};

// Returns a shader the caller must delete, or 0 with the driver's log in `error`. `error` is left
// alone on success.
GLuint Compile(GLenum type, const std::string& source, std::string& error) {
    GLuint s = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Puts the version header in front of both bodies, since GLSL wants the version line first.
// Returns 0 with `error` set when a stage fails to compile or the pair fails to link, and leaves
// no GL object behind in those cases.
GLuint Link(const std::string& header, const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, header + vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, header + fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it; GL frees it together with the program, so nobody
    // has to keep the two ids.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader program does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Uploads 8-bit pixels and builds mipmaps down to `maxLevel`. It leaves the new texture bound to
// whichever unit is active, so callers must select the unit first and bind what they need
// afterwards.
GLuint MakeTexture(GLenum internal, GLenum format, int w, int h, const void* pixels, bool repeat, int maxLevel) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // Rows are tightly packed. With the default alignment of 4, a one-byte-per-pixel font atlas
    // whose width is not a multiple of 4 would be read skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), w, h, 0, format, GL_UNSIGNED_BYTE, pixels);
    // Set before the mipmaps are generated, so that levels past the limit are not built. A limit
    // of 2 stops at a quarter of the size, which bounds how far neighbouring images in an atlas
    // blend into each other; 1000 is GL's default and allows the whole chain.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t;
}

// These helpers write to the program in use, not to the one passed in, which only serves to look
// up the name. Call glUseProgram with the same program first. A name the linker dropped gives
// location -1, which GL ignores. The matrix is passed untransposed, so its floats must be in
// column order.
void Uniform(GLuint program, const char* name, const Mat4& m) {
    glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, m.m);
}
void Uniform(GLuint program, const char* name, Vec3 v) {
    glUniform3f(glGetUniformLocation(program, name), v.x, v.y, v.z);
}
// Alpha is dropped: the shaders take light colours as vec3.
void Uniform(GLuint program, const char* name, Color c) {
    glUniform3f(glGetUniformLocation(program, name), c.r, c.g, c.b);
}

}  // namespace

// Owns the GL objects. Ids start at 0, which the glDelete calls ignore, so a Gl that Init
// abandoned halfway can still be destroyed.
struct GlRenderer::Gl {
    GLuint meshProgram = 0, shadowProgram = 0, spriteProgram = 0, textProgram = 0;
    GLuint meshVao = 0, shadowVao = 0, overlayVao = 0;
    GLuint meshVbo = 0, meshIbo = 0, instanceVbo = 0;
    GLuint cornerVbo = 0, shadowVbo = 0, overlayVbo = 0;
    GLuint white = 0, sprites = 0, font = 0;
    std::map<std::string, GLuint> textures;  // procedural, made on first use
    std::array<MeshRange, PrimitiveMeshCount> meshes;
    GLint uMeshHeight = -1, uMask = -1, uFill = -1, uFlat = -1;

    // Needs the context that made the objects to be current. Names that fell back to `white`
    // delete it in the loop and once more below; GL ignores ids that no longer name a texture.
    ~Gl() {
        for (auto& [name, t] : textures) glDeleteTextures(1, &t);
        GLuint tex[] = {white, sprites, font};
        glDeleteTextures(3, tex);
        GLuint buffers[] = {meshVbo, meshIbo, instanceVbo, cornerVbo, shadowVbo, overlayVbo};
        glDeleteBuffers(6, buffers);
        GLuint vaos[] = {meshVao, shadowVao, overlayVao};
        glDeleteVertexArrays(3, vaos);
        glDeleteProgram(meshProgram);
        glDeleteProgram(shadowProgram);
        glDeleteProgram(spriteProgram);
        glDeleteProgram(textProgram);
    }

    // Maps a plan's texture name to a GL id: an empty name gives the white pixel, so the instance
    // colour comes through unchanged, and "#sprites" gives the sprite atlas. Other names are made
    // on first use, which changes the binding of the active texture unit.
    GLuint Texture(const std::string& name) {
        if (name.empty()) return white;
        if (name == "#sprites") return sprites;
        auto it = textures.find(name);
        if (it != textures.end()) return it->second;
        RenderImage img;
        GLuint t = white;
        if (ProceduralTextures::Make(name, img))
            t = MakeTexture(GL_RGBA8, GL_RGBA, img.Width(), img.Height(), img.Bytes().data(), true, 1000);
        // A name that cannot be made is stored too, pointing at white, so the attempt is not
        // repeated each frame.
        textures[name] = t;
        return t;
    }
};

GlRenderer::GlRenderer() : gl_(std::make_unique<Gl>()) {}
GlRenderer::~GlRenderer() = default;

// The only route to a usable renderer: on failure it returns null with the reason in `error`, and
// the half-built object is destroyed on the way out. A context must be current.
std::unique_ptr<GlRenderer> GlRenderer::Create(std::string& error) {
    std::unique_ptr<GlRenderer> r(new GlRenderer());
    if (!r->Init(error)) return nullptr;
    return r;
}

// Checks the context, links the programs, then builds the buffers, vertex arrays and textures and
// fixes the uniforms that never change. Draw relies on all of it.
bool GlRenderer::Init(std::string& error) {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version) {
        error = "render: no current OpenGL context";
        return false;
    }
    // OpenGL ES contexts begin their version string with this prefix, while desktop ones begin
    // with the number. The answer picks both the minimum version and the shader header.
    bool es = std::strncmp(version, "OpenGL ES", 9) == 0;
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    // On desktop 3.2 is refused, while 3.3 and 4.0 pass; on ES a major version of 3 is enough.
    if (es ? major < 3 : (major < 3 || (major == 3 && minor < 3))) {
        error = std::string("render: needs OpenGL 3.3 or OpenGL ES 3.0, the context has ") + version;
        return false;
    }
    const std::string header = es ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    Gl& g = *gl_;
    std::string why;
    // Each program is linked only if the one before it succeeded. So `why` holds the first
    // failure, and a non-zero textProgram proves that all four exist.
    g.meshProgram = Link(header, kMeshVertex, kMeshFragment, why);
    if (g.meshProgram) g.shadowProgram = Link(header, kShadowVertex, kShadowFragment, why);
    if (g.shadowProgram) g.spriteProgram = Link(header, kOverlayVertex, kSpriteFragment, why);
    if (g.spriteProgram) g.textProgram = Link(header, kOverlayVertex, kTextFragment, why);
    if (!g.textProgram) {
        error = "render: " + why;
        return false;
    }

    // All built-in meshes share one vertex and one index buffer.
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    for (int i = 0; i < PrimitiveMeshCount; ++i) {
        const MeshData& m = PrimitiveMeshes::Get(PrimitiveMesh(i));
        MeshRange& range = g.meshes[i];
        // The offset is in bytes because glDrawElementsInstanced takes it that way: with 36
        // indices already stored it is 72.
        range.indexOffset = indices.size() * sizeof(uint16_t);
        range.indexCount = GLsizei(m.indices.size());
        range.minY = m.boundsMin.y;
        float h = m.boundsMax.y - m.boundsMin.y;
        // A flat mesh has no height to divide by; 1 keeps its height value at 0 instead of
        // infinity.
        range.invHeight = h > 1e-6f ? 1.0f / h : 1.0f;
        // Indices are shifted to the mesh's place in the shared vertex buffer: with 24 vertices
        // before it, index 3 becomes 27. They are 16-bit, so all the meshes together must stay
        // within 65536 vertices.
        uint16_t base = uint16_t(vertices.size());
        vertices.insert(vertices.end(), m.vertices.begin(), m.vertices.end());
        for (uint16_t idx : m.indices) indices.push_back(uint16_t(base + idx));
    }
    glGenVertexArrays(1, &g.meshVao);
    glBindVertexArray(g.meshVao);
    glGenBuffers(1, &g.meshVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.meshVbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(MeshVertex)), vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &g.meshIbo);
    // The vertex array records this binding, so it must be made while meshVao is bound; Draw then
    // gets the indices just by binding the vertex array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.meshIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, position));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, normal));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), (void*)offsetof(MeshVertex, uv));
    glGenBuffers(1, &g.instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    // Locations 3 to 11 advance once per instance. Their pointers are not set here, because they
    // depend on where each batch begins; drawMeshes sets them before each draw.
    for (GLuint loc = 3; loc <= 11; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }

    // Four corners in triangle strip order, shared by all the shadows.
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &g.shadowVao);
    glBindVertexArray(g.shadowVao);
    glGenBuffers(1, &g.cornerVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.cornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &g.shadowVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.shadowVbo);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance), (void*)offsetof(ShadowInstance, centre));
    // The corner advances per vertex while centre and radii advance per instance, so four corners
    // and N entries give N quads.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance), (void*)offsetof(ShadowInstance, radii));
    glVertexAttribDivisor(2, 1);

    glGenVertexArrays(1, &g.overlayVao);
    glBindVertexArray(g.overlayVao);
    glGenBuffers(1, &g.overlayVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.overlayVbo);
    const GLsizei stride = sizeof(OverlayVertex);
    glEnableVertexAttribArray(0);
    // Three floats are read from `x` on, and likewise two from `u` and two from `mode`, so the
    // members that follow each of these in OverlayVertex must stay next to them.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(OverlayVertex, x));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(OverlayVertex, u));
    glEnableVertexAttribArray(2);
    // Four normalised bytes: 255 arrives in the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)offsetof(OverlayVertex, color));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (void*)offsetof(OverlayVertex, outline));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(OverlayVertex, mode));
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    g.white = MakeTexture(GL_RGBA8, GL_RGBA, 1, 1, white, true, 0);
    const SpriteAtlas& sprites = planner_.Sprites();
    g.sprites = MakeTexture(GL_RGBA8, GL_RGBA, sprites.Width(), sprites.Height(), sprites.Pixels().data(), false, 2);
    const FontAtlas& font = planner_.Font();
    g.font = MakeTexture(GL_R8, GL_RED, font.Width(), font.Height(), font.Pixels().data(), false, 3);

    // Sampler units are program state and keep their values, so they are set once here. uMain and
    // uSprites both read unit 0, uNoise and uFont both read unit 1.
    glUseProgram(g.meshProgram);
    glUniform1i(glGetUniformLocation(g.meshProgram, "uMain"), 0);
    glUniform1i(glGetUniformLocation(g.meshProgram, "uNoise"), 1);
    g.uMeshHeight = glGetUniformLocation(g.meshProgram, "uHeightRange");
    g.uMask = glGetUniformLocation(g.meshProgram, "uMask");
    g.uFill = glGetUniformLocation(g.meshProgram, "uFill");
    g.uFlat = glGetUniformLocation(g.meshProgram, "uFlat");
    glUseProgram(g.spriteProgram);
    glUniform1i(glGetUniformLocation(g.spriteProgram, "uSprites"), 0);
    glUseProgram(g.textProgram);
    glUniform1i(glGetUniformLocation(g.textProgram, "uFont"), 1);
    // The size of one font texel in texture coordinates, which turns an outline radius in texels
    // into an offset: 2 texels in a 512 wide atlas would be about 0.0039.
    glUniform2f(glGetUniformLocation(g.textProgram, "uFontTexel"), 1.0f / font.Width(), 1.0f / font.Height());
    glUseProgram(0);

    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "render: OpenGL error " + std::to_string(e) + " while setting up";
        return false;
    }
    return true;
}

// Plans the frame, then issues it. State is set explicitly at the start because the previous frame
// or other code may have left it different. Showing the result is left to the caller.
void GlRenderer::Draw(const RenderFrame& frame) {
    planner_.Build(frame, plan_);
    Gl& g = *gl_;
    const FramePlan& p = plan_;
    int calls = 0;

    glViewport(0, 0, p.width, p.height);
    glDisable(GL_SCISSOR_TEST);  // the clear covers the whole frame
    glClearColor(p.clearColor.r, p.clearColor.g, p.clearColor.b, 1.0f);
    // glClear obeys the depth mask, so with writing off the old depth values would survive the
    // clear.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    // Premultiplied colour; the frame's alpha stays opaque so screenshots are too.
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);

    // The instances of both mesh passes are uploaded together; a batch picks out its share with
    // `first` and `count`.
    if (!p.instances.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(p.instances.size() * sizeof(MeshInstance)), p.instances.data(),
                     GL_STREAM_DRAW);
    }
    // The unit is chosen before Texture() is called, since making the noise texture on first use
    // binds it to the active unit.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.Texture("noise"));
    // Draws one list of mesh batches, one instanced call each. Blending, culling and depth writes
    // are the caller's to set, and the noise texture must already be on unit 1.
    auto drawMeshes = [&](const std::vector<MeshBatch>& batches) {
        if (batches.empty()) return;
        glUseProgram(g.meshProgram);
        Uniform(g.meshProgram, "uViewProjection", p.viewProjection);
        Uniform(g.meshProgram, "uLightDirection", p.lightDirection);
        Uniform(g.meshProgram, "uLightColor", p.lightColor);
        Uniform(g.meshProgram, "uAmbient", p.ambient);
        Uniform(g.meshProgram, "uCameraPosition", p.cameraPosition);
        glBindVertexArray(g.meshVao);
        // glVertexAttribPointer stores the buffer bound at the time of the call, so the instance
        // buffer has to be bound before the pointers below are set.
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
        for (const MeshBatch& b : batches) {
            const MeshRange& range = g.meshes[int(b.mesh)];
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, g.Texture(p.textures[b.texture]));
            glUniform2f(g.uMeshHeight, range.minY, range.invHeight);
            glUniform1i(g.uMask, b.mask);
            glUniform1i(g.uFill, b.fill);
            // Spheres are shaded with one normal per triangle, worked out in the fragment shader,
            // which gives them a faceted look.
            glUniform1i(g.uFlat, b.mesh == PrimitiveMesh::Sphere);
            // No base-instance in GL 3.3 / ES 3.0: point the instance attributes at the batch.
            const size_t base = size_t(b.first) * sizeof(MeshInstance);
            const GLsizei stride = sizeof(MeshInstance);
            // A mat4 takes four attribute locations, 3 to 6, one per column of 16 bytes. For a
            // batch with first = 10, column 2 starts at 10 instances plus the offset of `model`
            // plus 32 bytes.
            for (int c = 0; c < 4; ++c)
                glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                                      (void*)(base + offsetof(MeshInstance, model) + c * 4 * sizeof(float)));
            glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + offsetof(MeshInstance, color)));
            glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + offsetof(MeshInstance, emission)));
            glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + offsetof(MeshInstance, mainST)));
            glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + offsetof(MeshInstance, masks)));
            glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, (void*)(base + offsetof(MeshInstance, flags)));
            // The last pointer argument is a byte offset into the bound index buffer, not an
            // address.
            glDrawElementsInstanced(GL_TRIANGLES, range.indexCount, GL_UNSIGNED_SHORT, (void*)range.indexOffset,
                                    b.count);
            ++calls;
        }
    };

    // Opaque meshes.
    glDisable(GL_BLEND);
    // The lambda does not touch blending or culling, so the opaque pass has to set both before it
    // runs.
    glEnable(GL_CULL_FACE);
    drawMeshes(p.opaque);

    // Everything after this is blended and does not write depth.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    // Negative offsets pull shadows and ground sprites slightly towards the viewer, so they pass
    // the depth test against the floor they lie on instead of flickering. It stays on until the
    // world batches are done.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -2.0f);
    if (!p.shadows.empty()) {
        glUseProgram(g.shadowProgram);
        Uniform(g.shadowProgram, "uViewProjection", p.viewProjection);
        glBindVertexArray(g.shadowVao);
        glBindBuffer(GL_ARRAY_BUFFER, g.shadowVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(p.shadows.size() * sizeof(ShadowInstance)), p.shadows.data(),
                     GL_STREAM_DRAW);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(p.shadows.size()));
        ++calls;
    }

    // The three overlay lists index into this one vertex array, so it is uploaded once, before the
    // first of them is drawn.
    if (!p.overlay.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, g.overlayVbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(p.overlay.size() * sizeof(OverlayVertex)), p.overlay.data(),
                     GL_STREAM_DRAW);
    }
    const Mat4 uiMatrix = Mat4::Ortho(0, float(p.width), 0, float(p.height), -1, 1);
    // Draws overlay batches strictly in list order, since depth is not written and later ones must
    // cover earlier ones. The program, matrix, depth test and blending are chosen again for each
    // batch.
    auto drawOverlay = [&](const std::vector<OverlayBatch>& batches) {
        if (batches.empty()) return;
        glBindVertexArray(g.overlayVao);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, g.sprites);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, g.font);
        // Tracks whether the scissor test is on, so it is switched only when clipped and unclipped
        // batches meet. A batch without a clip must turn it off, or it would inherit the previous
        // rectangle.
        bool scissor = false;
        for (const OverlayBatch& b : batches) {
            bool ui = b.pass == OverlayPass::Ui;
            if (b.clip) {
                if (!scissor) glEnable(GL_SCISSOR_TEST);
                scissor = true;
                glScissor(b.clip->x, b.clip->y, b.clip->width, b.clip->height);
            } else if (scissor) {
                glDisable(GL_SCISSOR_TEST);
                scissor = false;
            }
            GLuint program = b.text ? g.textProgram : g.spriteProgram;
            glUseProgram(program);
            Uniform(program, "uMatrix", ui ? uiMatrix : p.viewProjection);
            if (ui || b.pass == OverlayPass::WorldOnTop)
                glDisable(GL_DEPTH_TEST);
            else
                glEnable(GL_DEPTH_TEST);
            // Additive batches add their premultiplied colour to what is there without dimming it.
            // Both branches leave the destination alpha as it was.
            if (b.pass == OverlayPass::WorldAdditive)
                glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            else
                glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            glDrawArrays(GL_TRIANGLES, b.first, b.count);
            ++calls;
        }
        // Puts back the state the next pass counts on. If the last batch was on top or additive,
        // see-through meshes would otherwise show through walls or blend wrongly, and a leftover
        // scissor would cut them off.
        if (scissor) glDisable(GL_SCISSOR_TEST);
        glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glEnable(GL_DEPTH_TEST);
    };
    // Ground sprites sit on the floor like the shadows.
    drawOverlay(p.worldBatches);
    glDisable(GL_POLYGON_OFFSET_FILL);

    // drawOverlay put the font on unit 1, so the noise must be bound again before meshes are
    // drawn.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, g.Texture("noise"));
    glEnable(GL_CULL_FACE);
    // Depth writes are still off, so see-through meshes do not hide one another; they blend in the
    // order the plan lists them.
    drawMeshes(p.transparent);
    glDisable(GL_CULL_FACE);

    // Effects come after the see-through meshes, and the UI comes last with no depth test so that
    // nothing in the world covers it.
    drawOverlay(p.effectBatches);
    drawOverlay(p.uiBatches);

    glBindVertexArray(0);
    glUseProgram(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    drawCalls_ = calls;
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        // Static, so only the first failing frame in the whole process is logged, whichever
        // renderer drew it, instead of one line per frame.
        static bool reported = false;
        if (!reported) Log::Error("render: OpenGL error " + std::to_string(e) + " while drawing a frame");
        reported = true;
    }
}

// Replaces the planner's draw call count, which is a forecast, with the number of calls the last
// Draw really issued.
RenderStats GlRenderer::Stats() const {
    RenderStats s = planner_.Stats();
    s.drawCalls = drawCalls_;
    return s;
}

// Measures with the same font atlas the planner lays text out with, so widths agree with what is
// drawn.
float GlRenderer::MeasureText(std::string_view text, float fontSize) const {
    return planner_.Font().MeasureWidth(text, fontSize);
}

const SpriteInfo* GlRenderer::FindSprite(std::string_view name) const { return planner_.Sprites().Find(name); }

// Uses the size of the last planned frame, and returns false if that size is empty.
bool GlRenderer::ReadPixels(RenderImage& out) {
    if (plan_.width <= 0 || plan_.height <= 0) return false;
    return ReadBackBuffer(plan_.width, plan_.height, out);
}

// Reads the default framebuffer's back buffer, so call it after drawing and before the buffers are
// swapped, when its contents become undefined. Returns false for an empty size or a GL error.
bool GlRenderer::ReadBackBuffer(int width, int height, RenderImage& out) {
    if (width <= 0 || height <= 0) return false;
    // Errors left by earlier calls are cleared first, so the check after glReadPixels reports only
    // this read.
    while (glGetError() != GL_NO_ERROR) {
    }
    // Must come before the read: glReadPixels writes width * height * 4 bytes straight into this
    // storage.
    out.Resize(width, height);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.Bytes().data());
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        Log::Error("render: cannot read the frame back (OpenGL error " + std::to_string(e) + ")");
        // The caller gets an empty image rather than one with undefined pixels.
        out = RenderImage();
        return false;
    }
    // GL returns the bottom row first; flipping puts the top row first.
    out.FlipRows();
    // Bytes go R, G, B, A, so every fourth one from index 3 is alpha. It is forced to opaque
    // whatever the framebuffer held.
    for (size_t i = 3; i < out.Bytes().size(); i += 4) out.Bytes()[i] = 255;
    return true;
}

// Blocks until the GPU has completed all the commands issued so far.
void GlRenderer::Finish() { glFinish(); }

// Puts a fence behind the commands issued so far and returns it as an opaque handle. The caller
// owns it and should give it to WaitFor once, which frees it.
void* GlRenderer::MarkFrame() { return glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0); }

// Waits for a fence from MarkFrame and deletes it, so the same mark must not be passed twice. A
// null mark is ignored, which also covers glFenceSync failing.
void GlRenderer::WaitFor(void* mark) {
    if (!mark) return;
    GLsync sync = static_cast<GLsync>(mark);
    // Flushes on the first wait, so the mark is sure to be reached; a second at most.
    glClientWaitSync(sync, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(1000000000));
    glDeleteSync(sync);
}

// Recognises Mesa's two CPU rasterizers by the renderer string. Needs a current context; without a
// string the answer is false.
bool GlRenderer::IsSoftwareRasterizer() {
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!name) return false;
    std::string r(name);
    return r.find("llvmpipe") != std::string::npos || r.find("softpipe") != std::string::npos;
}
