// startup-floor: what any FLTK program with Muxbrisk's main window needs at
// the least to show itself: a window of the same client size (808x573) with
// one Chinese label in the same font. Muxbrisk's start-up is measured
// against it.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Window.H>

int main(int argc, char** argv) {
  Fl::set_font(FL_HELVETICA, "WenQuanYi Micro Hei");
  Fl_Window window(808, 573, "Muxbrisk floor");
  Fl_Box label(20, 20, 200, 24, "视频文件");
  label.labelfont(FL_HELVETICA);
  label.labelsize(12);
  window.end();
  window.show(argc, argv);
  return Fl::run();
}
