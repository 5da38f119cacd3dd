/*
 * Typed getters and setters for the main window's components, each reading or writing one property
 * through the shared api() on the unit that onMain gives for the id.
 */
#pragma once
// Reading and writing the main window's components by their properties.
#include <string>
#include <string_view>

#include "app/ids.h"
#include "vocabulary/property.h"

namespace app::main_window {

const rt::Api& api();

inline std::string editText(Id c) { return api().readText(onMain(c), rt::edit::Content); }
inline void setEditText(Id c, std::string_view t) { api().writeText(onMain(c), rt::edit::Content, t); }
inline std::string comboText(Id c) { return api().readText(onMain(c), rt::combo::Content); }
inline int32_t comboIndex(Id c) { return api().readInt(onMain(c), rt::combo::CurrentIndex); }
inline void setComboIndex(Id c, int32_t i) { api().writeInt(onMain(c), rt::combo::CurrentIndex, i); }
inline bool checked(Id c) { return api().readBool(onMain(c), rt::check::Checked); }
inline void setChecked(Id c, bool on) { api().writeBool(onMain(c), rt::check::Checked, on); }
inline bool visible(Id c) { return api().readBool(onMain(c), rt::common::Visible); }
inline void setVisible(Id c, bool on) { api().writeBool(onMain(c), rt::common::Visible, on); }
// The stored property is Disabled, so enabling writes false.
inline void setEnabled(Id c, bool on) { api().writeBool(onMain(c), rt::common::Disabled, !on); }
void place(Id c, int left, int top, int width, int height);

}  // namespace app::main_window
