// app/app.cpp — the application shell's globals, with their start values, and the
// resets the tests use.
#include "app/app.h"

#include "anim/anim.h"
#include "app/loop.h"
#include "app/sound.h"
#include "boxes/boxes.h"
#include "browser/browser.h"
#include "platform/gfx.h"
#include "puzzle/model.h"
#include "screens/state.h"
#include "table/picture.h"
#include "table/rotate.h"

std::string gver;
std::string gtitle;
std::string gmac_home;
std::string gsave_dir;
std::string gdata;
std::string gnew;
// This start value is written again in app_reset, so the two must change together or a reset test
// starts from a different shared folder than the program does.
std::string gshared_root = "/Users/Shared/Tarrowind";

int32_t gauto_help = 0;
int32_t gfull_screen0 = 0;
int32_t gsound = 1;
int32_t gwindow0 = 1;
int32_t ghelp_popup = 1;
int32_t gsave = 1;
int32_t gbgd_save = 0;
int32_t gredk = 0, greenk = 0, gbluek = 0;
int32_t grefresh_rate = 0;
// -1 marks that the preferences screen holds no copy of gauto_help yet.
int32_t gauto_helpk = -1;

int32_t gwindow = 0;
int32_t gfull_screen = 0;
int32_t gnew_page = 0, gload_page = 0;

std::string gstate = "title";
std::string gstate1;
std::string gpop;
std::string gmessage;
int32_t gstart_message = 0;
int32_t gmouse_visible = 0;
int32_t gstart = 1;
int32_t gfinale = 1;
int32_t ganim_state = 1;
int32_t g777 = 0;
int32_t gbox = 1;

Image* gpointer = nullptr;
Image* gwhite = nullptr;
Image* gexit_img = nullptr;
Image* gbox_img = nullptr;
Image* gboxf_img = nullptr;
Image* greload_img = nullptr;
Image* gjigsaw_img = nullptr;
Image* gquick_pick_img = nullptr;
Image* gfetch_img = nullptr;
Image* gdo_new_img = nullptr;
Image* ghelp[5] = {};
Image* garrow3[5] = {};
Image* gswatch_img = nullptr;
PixelMap* gswatch_px = nullptr;
int32_t gswatch_x = 0, gswatch_y = 0, gswatch_visible = 0;
Font* gfont1 = nullptr;
Font* gfont2 = nullptr;

// Clears the slot after freeing it, so no global keeps a freed image's address for a later draw or
// reset to use.
static void drop_image(Image*& img) {
    free_image(img);
    img = nullptr;
}

// Mirrors the initialisers above field by field; a global added there needs its line here too, or
// a test inherits the previous test's value.
void app_reset() {
    gver.clear(); gtitle.clear(); gmac_home.clear(); gsave_dir.clear(); gdata.clear(); gnew.clear();
    gshared_root = "/Users/Shared/Tarrowind";
    gauto_help = 0; gfull_screen0 = 0; gsound = 1; gwindow0 = 1; ghelp_popup = 1; gsave = 1; gbgd_save = 0;
    gredk = greenk = gbluek = 0;
    grefresh_rate = 0;
    gauto_helpk = -1;
    gwindow = 0; gfull_screen = 0; gnew_page = gload_page = 0;
    gstate = "title"; gstate1.clear(); gpop.clear(); gmessage.clear();
    gstart_message = 0; gmouse_visible = 0; gstart = 1; gfinale = 1; ganim_state = 1; g777 = 0; gbox = 1;
    // The images held one per global; the two arrays follow separately because they are walked
    // slot by slot.
    for (Image** img : {&gpointer, &gwhite, &gexit_img, &gbox_img, &gboxf_img, &greload_img, &gjigsaw_img,
                        &gquick_pick_img, &gfetch_img, &gdo_new_img, &gswatch_img})
        drop_image(*img);
    for (Image*& img : ghelp) drop_image(img);
    for (Image*& img : garrow3) drop_image(img);
    // The swatch's pixels are freed and cleared like the images, together with its position and
    // visibility.
    free_pixmap(gswatch_px);
    gswatch_px = nullptr;
    gswatch_x = gswatch_y = gswatch_visible = 0;
    free_font(gfont1);
    free_font(gfont2);
    gfont1 = gfont2 = nullptr;
}

// Every subsystem's reset, in one visible order, so that each test starts from the
// values the program starts with.
void reset_all_globals() {
    // The shell's own globals are reset first; anim_reset, further down, also deletes every flight
    // record that anim created.
    app_reset();
    sound_reset();
    model_reset();
    picture_reset();
    boxes_reset();
    browser_reset();
    screens_reset();
    anim_reset();
    loop_reset();
    rotate_reset();
}
