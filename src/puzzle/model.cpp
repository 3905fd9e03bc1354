// puzzle/model.cpp — the puzzle's shared state and the model helpers.
#include "puzzle/model.h"

#include "platform/gfx.h"

piece_type gpiece[MAX_PIECES + 1];
int32_t gz[MAX_PIECES + 1] = {};
int32_t gnr = 0, gnc = 0, gtot = 0;
int32_t gp_curr = 0;
int32_t gmov = 0;
int32_t gmdx = 0, gmdy = 0;
const int32_t glim = 10;
int32_t gleft_click = 0, gright_click = 0;
int32_t gcontrol = 0;
int32_t g_mx = 0, g_my = 0;
int32_t gmx = -1, gmy = 0;
int32_t group_vis = 0, gorphan_vis = 0;
tidy_type gtidy;
int32_t gred = 0, green = 0, gblue = 0;
std::string gjigsaw_dir;
std::string gname;

void model_reset() {
    for (piece_type& p : gpiece) {
        free_image(p.img);
        p = piece_type();
    }
    for (int32_t& z : gz) z = 0;
    gnr = gnc = gtot = 0;
    gp_curr = 0;
    gmov = gmdx = gmdy = 0;
    gleft_click = gright_click = gcontrol = 0;
    g_mx = g_my = 0;
    gmx = -1;
    gmy = 0;
    group_vis = gorphan_vis = 0;
    gtidy = tidy_type();
    gred = green = gblue = 0;
    gjigsaw_dir.clear();
    gname.clear();
}

int32_t num(int32_t r, int32_t c) {
    if (r < 1 || r > gnr || c < 1 || c > gnc) return 0;
    return (r - 1) * gnc + c;
}

void solved_offset(int32_t p, int32_t q, int32_t a, int32_t* dx, int32_t* dy) {
    int32_t dx0 = gpiece[p].x0 - gpiece[q].x0;
    int32_t dy0 = gpiece[p].y0 - gpiece[q].y0;
    switch (a & 3) {
        case 0: *dx = dx0; *dy = dy0; break;
        case 1: *dx = -dy0; *dy = dx0; break;
        case 2: *dx = -dx0; *dy = -dy0; break;
        default: *dx = dy0; *dy = -dx0; break;
    }
}

void align(int32_t p) {
    int32_t g = gpiece[p].gp;
    if (g <= 0 || gtot < 1) return;
    const piece_type& c = gpiece[p];
    for (int32_t m = 1; m <= gtot; m++) {
        if (gpiece[m].gp != g) continue;
        int32_t dx, dy;
        solved_offset(m, p, c.a, &dx, &dy);
        gpiece[m].a = c.a;
        gpiece[m].x = c.x + dx;
        gpiece[m].y = c.y + dy;
    }
}

void edge_check() {
    for (int32_t i = 1; i <= gtot; i++) {
        if (gpiece[i].edge == 0 || gpiece[i].gp <= 0) continue;
        int32_t g = gpiece[i].gp;
        for (int32_t m = 1; m <= gtot; m++)
            if (gpiece[m].gp == g) gpiece[m].edge = 1;
    }
}

int32_t complete() {
    if (gtot < 1) return 0;
    int32_t g = gpiece[1].gp;
    if (g == 0 || gpiece[1].a != 0) return 0;
    for (int32_t i = 1; i <= gtot; i++)
        if (gpiece[i].gp != g) return 0;
    return 1;
}
