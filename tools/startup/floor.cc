// startup-floor: what any FLTK program showing Muxbrisk's main window costs
// at the least, against which Muxbrisk's start-up is measured. A double-
// buffered window of the main window's client size (808x573) with the
// widgets the main window shows at its first map in a new data.ini's state,
// each with the same text (labels, list items, field contents) in the same
// font face and size: the CJK family at 12 px (the default GUI font), 14,
// 19 and 21 px. What Muxbrisk adds beyond this (data.ini, the window
// template, its pictures, the runtime, the update check) is what the
// benchmark counts. Keep the table in step with app/layouts/
// main_window.layout and the first contents of data.ini; it holds nothing
// the main window does not show.
#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Text_Editor.H>

#include <string>

namespace {

enum class Kind { label, button, input, choice, text, group };

struct Widget {
  Kind kind;
  int x, y, w, h;  // in the window's client area
  int size;        // font size in pixels
  const char* text;  // a choice: items separated by '|', then '@' and the chosen index
};

// The main page sits at (2,-3), the tracks group at (10,125) of the window.
constexpr Widget kWidgets[] = {
    {Kind::button, 22, 17, 65, 26, 14, "视频"},
    {Kind::input, 94, 17, 300, 26, 12, ""},
    {Kind::button, 417, 17, 65, 26, 14, "封面"},
    {Kind::input, 489, 17, 300, 26, 12, ""},
    {Kind::button, 22, 57, 65, 26, 14, "音轨1"},
    {Kind::input, 94, 57, 300, 26, 12, ""},
    {Kind::button, 417, 57, 65, 26, 14, "音轨2"},
    {Kind::input, 489, 57, 300, 26, 12, ""},
    {Kind::button, 22, 97, 65, 26, 14, "字幕1"},
    {Kind::input, 94, 97, 300, 26, 12, ""},
    {Kind::button, 417, 97, 65, 26, 14, "字幕2"},
    {Kind::input, 489, 97, 300, 26, 12, ""},
    {Kind::group, 10, 125, 782, 96, 12, ""},
    {Kind::label, 97, 143, 45, 26, 14, "音轨1"},
    {Kind::choice, 147, 146, 80, 22, 19, "eng|chi|chi@0"},
    {Kind::label, 232, 143, 32, 26, 14, "语言"},
    {Kind::input, 269, 146, 140, 26, 14, "英语（English）"},
    {Kind::label, 442, 143, 45, 26, 14, "字幕1"},
    {Kind::choice, 492, 146, 80, 22, 19, "eng|chi|chi|chi@0"},
    {Kind::label, 577, 143, 32, 26, 14, "语言"},
    {Kind::input, 614, 146, 140, 26, 14, "英文"},
    {Kind::label, 97, 180, 45, 26, 14, "音轨2"},
    {Kind::choice, 147, 183, 80, 26, 19, "eng|chi|chi@1"},
    {Kind::label, 232, 180, 32, 26, 14, "语言"},
    {Kind::input, 269, 183, 140, 26, 14, "国语（Mandarin）"},
    {Kind::label, 442, 180, 45, 26, 14, "字幕2"},
    {Kind::choice, 492, 183, 80, 26, 19, "eng|chi|chi|chi@1"},
    {Kind::label, 577, 180, 32, 26, 14, "语言"},
    {Kind::input, 614, 183, 140, 26, 14, "简体中字"},
    {Kind::text, 11, 227, 780, 150, 21, ""},
    {Kind::text, 11, 389, 780, 120, 21, ""},
    {Kind::choice, 109, 524, 300, 29, 21,
     "0 添加封面图|1 添加单字幕|2 添加双字幕|3 添加单音轨(无字幕适用)|4 添加单音轨(需内嵌字幕)|"
     "5 添加双音轨(无字幕适用)|6 添加双音轨(需内嵌字幕)@1"},
    {Kind::button, 432, 522, 60, 30, 19, "生成"},
    {Kind::button, 682, 522, 80, 30, 19, "运行"},
};

// The items of a list, "A|B|C@N" with N the chosen one. FLTK's menu text
// treats '/' '&' '_' and '\' specially; the items here use none of them.
void fillChoice(Fl_Choice& choice, const std::string& items) {
  const size_t at = items.rfind('@');
  size_t start = 0;
  while (start <= at) {
    size_t end = items.find('|', start);
    if (end == std::string::npos || end > at) end = at;
    choice.add(items.substr(start, end - start).c_str());
    start = end + 1;
  }
  choice.value(std::stoi(items.substr(at + 1)));
}

}  // namespace

int main(int argc, char** argv) {
  Fl::scheme("gtk+");
  Fl::background(0xF0, 0xF0, 0xF0);
  Fl::set_font(FL_HELVETICA, "WenQuanYi Micro Hei");
  Fl_Double_Window window(808, 573, "Muxbrisk floor");
  for (const Widget& w : kWidgets) {
    Fl_Widget* made = nullptr;
    switch (w.kind) {
      case Kind::label: made = new Fl_Box(w.x, w.y, w.w, w.h, w.text); break;
      case Kind::button: made = new Fl_Button(w.x, w.y, w.w, w.h, w.text); break;
      case Kind::group: {
        auto* group = new Fl_Group(w.x, w.y, w.w, w.h);
        group->box(FL_DOWN_BOX);
        group->end();
        made = group;
        break;
      }
      case Kind::input: {
        auto* input = new Fl_Input(w.x, w.y, w.w, w.h);
        input->textfont(FL_HELVETICA);
        input->textsize(w.size);
        input->value(w.text);
        made = input;
        break;
      }
      case Kind::choice: {
        auto* choice = new Fl_Choice(w.x, w.y, w.w, w.h);
        choice->textfont(FL_HELVETICA);
        choice->textsize(w.size);
        fillChoice(*choice, w.text);
        made = choice;
        break;
      }
      case Kind::text: {
        auto* text = new Fl_Text_Editor(w.x, w.y, w.w, w.h);
        text->buffer(new Fl_Text_Buffer);
        text->textfont(FL_HELVETICA);
        text->textsize(w.size);
        made = text;
        break;
      }
    }
    made->labelfont(FL_HELVETICA);
    made->labelsize(w.size);
  }
  window.end();
  window.show(argc, argv);
  return Fl::run();
}
