// The X11 application icon: the library reads its window icon from allegro_icon, and this definition replaces the
// library's own default before start-up, as its manual describes.
#include "icone.xpm"

extern "C" {
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the library's interface is this variable.
void *allegro_icon = static_cast<void *>(icone_xpm);
}
