// Draws the layout pictures and writes them into a folder:
//   muxbrisk_picgen <folder>
// help_0/1/2.png (help button: rest, hover, pressed), switch_off/on.png
// (settings switch) and app.ico (main window icon, one PNG entry).
#include <cstdio>
#include <fstream>
#include <string>

#include "canvas.h"
#include "pictures.h"
#include "png_write.h"

namespace {

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "picgen: cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s: %zu bytes\n", path.c_str(), bytes.size());
  return true;
}

std::string pngOf(const picgen::Canvas& canvas) {
  return picgen::encodePng(canvas.width(), canvas.height(), canvas.rgba());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  using picgen::HelpState;
  const picgen::Canvas icon = picgen::drawAppIcon();
  const bool ok =
      writeFile(dir + "/help_0.png", pngOf(picgen::drawHelpButton(HelpState::Rest))) &&
      writeFile(dir + "/help_1.png", pngOf(picgen::drawHelpButton(HelpState::Hover))) &&
      writeFile(dir + "/help_2.png", pngOf(picgen::drawHelpButton(HelpState::Pressed))) &&
      writeFile(dir + "/switch_off.png", pngOf(picgen::drawSwitch(false))) &&
      writeFile(dir + "/switch_on.png", pngOf(picgen::drawSwitch(true))) &&
      writeFile(dir + "/app.ico", picgen::encodePngIcon(icon.width(), icon.height(), pngOf(icon)));
  return ok ? 0 : 1;
}
