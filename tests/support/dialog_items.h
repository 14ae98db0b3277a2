// A dialog's control for a test's own template: visible, a child, of the
// class and at the place (dialog units) given.
#pragma once

#include <string>

#include "platform/port/win_resources.h"
#include "platform/win.h"

inline DialogItemTemplate TestItem(const char* className, const std::string& text, short x, short y, short cx,
                                   short cy, DWORD style, int id = IDC_STATIC) {
    DialogItemTemplate i;
    i.id = id;
    i.className = className;
    i.text = text;
    i.x = x;
    i.y = y;
    i.cx = cx;
    i.cy = cy;
    i.style = WS_CHILD | WS_VISIBLE | style;
    return i;
}
