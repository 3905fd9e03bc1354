// SPDX-License-Identifier: GPL-3.0-or-later
// browser/page_walk.h — the grid of a browser page and the walk over the records of the
// current page, shared by drawing, the hit tests and marking (browser files only).
#pragma once
#include <cstdint>
#include <vector>

#include "browser/browser.h"

struct page_grid {
    int32_t cols, rows;
    int32_t x0, y0;        // top-left corner of the first cell
    int32_t dx, dy;        // column and row steps, also the size of a cell's hit rectangle
    float scale;           // drawing scale of the thumbnails
};

page_grid puzzle_grid();   // for the current screen size
page_grid saved_grid();

// The record whose thumbnail is under the pointer on the page just drawn, nullptr = none.
tn3_type* record_under_pointer(std::vector<tn3_type>& list, const page_grid& g, int32_t page);

inline int32_t per_page(const page_grid& g) { return g.cols * g.rows; }
inline int32_t pages_of(int32_t count, const page_grid& g) { return (count + per_page(g) - 1) / per_page(g); }

// Walks the records of page `page` in list order, from the page's first record. take(t, x,
// y) is offered each record with the free cell's corner and returns whether the record
// took that cell; the walk stops when the page is full or take returns -1.
template <class Take>
void walk_page(std::vector<tn3_type>& list, const page_grid& g, int32_t page, Take take) {
    int32_t first = page < 2 ? 1 : (page - 1) * per_page(g) + 1;
    int32_t col = 0, row = 0;
    for (tn3_type& t : list) {
        if (t.n < first) continue;
        int32_t r = take(t, g.x0 + col * g.dx, g.y0 + row * g.dy);
        if (r < 0) return;
        if (r == 0) continue;
        if (++col == g.cols) {
            col = 0;
            if (++row == g.rows) return;
        }
    }
}
