// Programs, textures and quads of OpenGL ES 2.0.
//
// Each holds a name of the application's context, which frees it. None deletes its name when it is
// destroyed or replaced: by then the context may be gone, and the name in use for something else.
// Delete() frees it, for the owner that knows its context to be current.
#pragma once

#include <GLES2/gl2.h>

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pictor/editor/geometry/plane.h"

namespace kelvra_editing_mobile {

// Column by column.
using Matrix2 = std::array<float, 4>;

struct Vertex {
  Point position;     // In clip space.
  Point coordinates;  // Of a texture or of the screen.
};

// A triangle strip: bottom left, top left, bottom right, top right.
using QuadVertices = std::array<Vertex, 4>;

// The quad that fills clip space, with these coordinates at its sides.
QuadVertices QuadOver(const CropRect& coordinates);

// The source without the regions that old drivers are spared.
std::string RemoveIncompatibleRegions(std::string_view source);

struct ProgramSource {
  const char* vertex_shader;
  const char* fragment_shader;
  const char* coordinates_attribute;
};

// A program and the one quad that it draws.
class QuadProgram {
 public:
  // Logs and returns false when a shader does not compile or link.
  bool Build(const ProgramSource& source, bool compatibility_mode);
  bool exists() const { return program_ != 0; }
  // Whether the current context holds this program, with this active uniform: the name alone may
  // be another's there.
  bool IsHere(const char* uniform) const;

  // No effect until the program exists.
  void SetVertices(const QuadVertices& vertices);

  void Use() const { glUseProgram(program_); }
  void Delete();

  // These need Use(). A uniform's name must be a literal.
  void Set(const char* uniform, int value) { glUniform1i(Location(uniform), value); }
  void Set(const char* uniform, float value) { glUniform1f(Location(uniform), value); }
  void Set(const char* uniform, Point value) { glUniform2f(Location(uniform), value.x, value.y); }
  void SetMatrix(const char* uniform, const Matrix2& value);
  void SetColor(const char* uniform, const std::array<float, 4>& rgba);
  void Draw() const;

 private:
  GLint Location(const char* uniform);

  GLuint program_ = 0;
  GLuint vertex_buffer_ = 0;
  GLint position_attribute_ = -1;
  GLint coordinates_attribute_ = -1;
  std::unordered_map<std::string_view, GLint> uniforms_;
};

// RGBA bytes, filtered linearly and clamped at the edges.
class Texture {
 public:
  bool exists() const { return name_ != 0; }

  // Replaces the texture, and leaves it bound to the unit. The rows must have no padding.
  void Upload(int unit, const void* pixels, int width, int height);
  void Bind(int unit) const;
  void Delete();

 private:
  GLuint name_ = 0;
};

}  // namespace kelvra_editing_mobile
