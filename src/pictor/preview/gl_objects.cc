#include "pictor/preview/gl_objects.h"

#include <cstddef>

#include "pictor/editor/failure.h"

namespace kelvra_editing_mobile {
namespace {

// Without the line break and the terminator that it ends in.
template <typename GetParameter, typename GetLog>
std::string InfoLog(GLuint object, GetParameter get_parameter, GetLog get_log) {
  GLint length = 0;
  get_parameter(object, GL_INFO_LOG_LENGTH, &length);
  std::string log(length, '\0');
  get_log(object, length, nullptr, log.data());
  return log.substr(0, std::max(length - 2, 0));
}

// 0 on failure.
GLuint CompileShader(GLenum type, std::string_view source, bool compatibility_mode) {
  const std::string text(compatibility_mode ? RemoveIncompatibleRegions(source) : source);
  const GLuint shader = glCreateShader(type);
  if (shader == 0) return FAIL_WITH("GPURenderer: glCreateShader failed");
  const char* characters = text.data();
  const auto length = static_cast<GLint>(text.size());
  glShaderSource(shader, 1, &characters, &length);
  glCompileShader(shader);

  GLint compiled = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled) return shader;
  LOG(ERROR) << InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
  // Freed here, or every failed build on a live context would leave a shader behind.
  glDeleteShader(shader);
  return FAIL_WITH("GPURenderer: GLSL Compilation Failed.");
}

// 0 on failure. The shaders are freed with the program.
GLuint LinkProgram(GLuint vertex_shader, GLuint fragment_shader) {
  const GLuint program = glCreateProgram();
  if (program == 0) return FAIL_WITH("GPURenderer: glCreateProgram failed");
  glAttachShader(program, vertex_shader);
  glAttachShader(program, fragment_shader);
  glLinkProgram(program);

  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked == GL_TRUE) return program;
  LOG(ERROR) << InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
  // As for a failed shader: nothing of a failed build stays on the context.
  glDeleteProgram(program);
  return FAIL_WITH("GPURenderer: GLSL program linking Failed.");
}

// 0 on failure.
GLuint BuildProgram(const ProgramSource& source, bool compatibility_mode) {
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, source.vertex_shader, compatibility_mode);
  if (vertex == 0) return FAIL_WITH("GPURenderer: Failed to compile vertex shader");
  const GLuint fragment =
      CompileShader(GL_FRAGMENT_SHADER, source.fragment_shader, compatibility_mode);
  if (fragment == 0) {
    glDeleteShader(vertex);
    return FAIL_WITH("GPURenderer: Failed to compile fragment shader");
  }
  const GLuint program = LinkProgram(vertex, fragment);
  // Attached shaders live on until their program is deleted.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  LOG_IF(ERROR, program == 0) << "GPURenderer: Failed to link program";
  return program;
}

void PointAttribute(GLint attribute, size_t offset) {
  glEnableVertexAttribArray(attribute);
  glVertexAttribPointer(attribute, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<const void*>(offset));
}

}  // namespace

QuadVertices QuadOver(const CropRect& r) {
  return {{{{-1, -1}, {r.left, r.bottom}},
           {{-1, 1}, {r.left, r.top}},
           {{1, -1}, {r.right, r.bottom}},
           {{1, 1}, {r.right, r.top}}}};
}

std::string RemoveIncompatibleRegions(std::string_view source) {
  constexpr std::string_view kStart = "// COMPATIBILITY MODE REMOVE START";
  constexpr std::string_view kEnd = "// COMPATIBILITY MODE REMOVE END";
  std::string text(source);
  for (size_t start; (start = text.find(kStart)) != text.npos;) {
    const size_t end = text.find(kEnd, start);
    if (end == text.npos) break;
    text.erase(start, end + kEnd.size() - start);
  }
  return text;
}

bool QuadProgram::Build(const ProgramSource& source, bool compatibility_mode) {
  *this = {};
  program_ = BuildProgram(source, compatibility_mode);
  if (!exists()) return false;
  position_attribute_ = glGetAttribLocation(program_, "a_Position");
  coordinates_attribute_ = glGetAttribLocation(program_, source.coordinates_attribute);

  glGenBuffers(1, &vertex_buffer_);
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(QuadVertices), QuadOver({}).data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  return true;
}

bool QuadProgram::IsHere(const char* uniform) const {
  if (!exists() || !glIsProgram(program_)) return false;
  // Asking an unlinked program for a uniform would be an error of the context's.
  GLint linked = GL_FALSE;
  glGetProgramiv(program_, GL_LINK_STATUS, &linked);
  return linked == GL_TRUE && glGetUniformLocation(program_, uniform) != -1;
}

void QuadProgram::Delete() {
  if (!exists()) return;
  glDeleteBuffers(1, &vertex_buffer_);
  // A program in use would live on, with its shaders, until another is used.
  GLint in_use = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &in_use);
  if (static_cast<GLuint>(in_use) == program_) glUseProgram(0);
  glDeleteProgram(program_);
  *this = {};
}

void QuadProgram::SetVertices(const QuadVertices& vertices) {
  if (!exists()) return;
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof vertices, vertices.data());
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void QuadProgram::SetMatrix(const char* uniform, const Matrix2& value) {
  glUniformMatrix2fv(Location(uniform), 1, GL_FALSE, value.data());
}

void QuadProgram::SetColor(const char* uniform, const std::array<float, 4>& rgba) {
  glUniform4fv(Location(uniform), 1, rgba.data());
}

void QuadProgram::Draw() const {
  glBindBuffer(GL_ARRAY_BUFFER, vertex_buffer_);
  PointAttribute(position_attribute_, offsetof(Vertex, position));
  PointAttribute(coordinates_attribute_, offsetof(Vertex, coordinates));
  glDrawArrays(GL_TRIANGLE_STRIP, 0, std::tuple_size_v<QuadVertices>);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

GLint QuadProgram::Location(const char* uniform) {
  const auto [entry, is_new] = uniforms_.try_emplace(uniform);
  if (is_new) entry->second = glGetUniformLocation(program_, uniform);
  return entry->second;
}

void Texture::Upload(int unit, const void* pixels, int width, int height) {
  Delete();
  glGenTextures(1, &name_);
  Bind(unit);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

void Texture::Bind(int unit) const {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, name_);
}

void Texture::Delete() {
  if (exists()) glDeleteTextures(1, &name_);
  name_ = 0;
}

}  // namespace kelvra_editing_mobile
