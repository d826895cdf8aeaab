// The window and read-back half of the GL backend: a game window asking for a GL 3.3 core
// context, its point and pixel sizes, and reading the framebuffer into pixels or a PNG.
// Depends on: SDL2, libepoxy, stb_image_write, core/Log.
#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/Renderer.h"

namespace eng {

SDL_Window* CreateGameWindow(int width, int height, bool hidden, std::string& error, const char* title) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("SDL video cannot start: ") + SDL_GetError();
    Log::Error(error);
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                 (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
  SDL_Window* window = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        std::max(width, 1), std::max(height, 1), flags);
  if (!window) {
    error = std::string("the window cannot be created: ") + SDL_GetError();
    Log::Error(error);
    return nullptr;
  }
  return window;
}

WindowSize GetWindowSize(SDL_Window* window) {
  WindowSize s;
  if (!window) return s;
  SDL_GetWindowSize(window, &s.width, &s.height);
  SDL_GL_GetDrawableSize(window, &s.drawableWidth, &s.drawableHeight);
  return s;
}

bool ReadPixels(int width, int height, std::vector<uint8_t>& outRgba) {
  if (!SDL_GL_GetCurrentContext()) {
    Log::Error("ReadPixels: no current GL context");
    return false;
  }
  if (width <= 0 || height <= 0) {
    Log::Error("ReadPixels: the size must be positive");
    return false;
  }
  const size_t row = static_cast<size_t>(width) * 4;
  outRgba.resize(row * height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, outRgba.data());
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    Log::Error("ReadPixels: GL error " + std::to_string(e));
    return false;
  }
  // GL's first row is the bottom one; images start at the top. The framebuffer's alpha is
  // whatever blending left there, not coverage, so it is made opaque.
  std::vector<uint8_t> swap(row);
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = outRgba.data() + row * y;
    uint8_t* b = outRgba.data() + row * (height - 1 - y);
    std::memcpy(swap.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, swap.data(), row);
  }
  for (size_t i = 3; i < outRgba.size(); i += 4) outRgba[i] = 255;
  return true;
}

bool ReadPixelsToPng(const std::string& path, int width, int height) {
  std::vector<uint8_t> pixels;
  if (!ReadPixels(width, height, pixels)) return false;
  if (!stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4)) {
    Log::Error("ReadPixelsToPng: cannot write " + path);
    return false;
  }
  return true;
}

}  // namespace eng
