// Start-up against a scripted library: the colour depth asked for from the desktop's, the order of the calls, and
// each failure reported with what failed and exit status -1, with nothing started after it.
#include "inicializacao.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "envoltorios.h"

namespace {

using Falha = RoteiroDeInicio::Falha;

struct CasoDeInicio {
    const char *nome;
    RoteiroDeInicio roteiro;
    int status;
    // What the run writes: the message, if any, then the calls it made, as a regular expression.
    std::string saida;
};

void PrintTo(const CasoDeInicio &caso, std::ostream *saida)
{
    *saida << caso.nome;
}

const std::string JANELA = R"(set_gfx_mode\(GFX_AUTODETECT_WINDOWED, 800, 600, 0, 0\))";
const std::string ENTRADA = ", install_timer, install_keyboard, install_mouse\n$";
// The advice names the variable to set, then the library's own text follows.
const std::string BIBLIOTECA_RECUSADA =
    "^Cannot start the Allegro library; is there a display\\? Under X11, DISPLAY "
    "must name a running X server that lets this user connect: no system driver answers\ncalls: allegro_init\n$";

std::string chamadasComProfundidade(int profundidade)
{
    return "^calls: allegro_init, desktop_color_depth, set_color_depth\\(" + std::to_string(profundidade) + "\\), " +
           JANELA + ENTRADA;
}

// Runs init() against the script in a child process, since a failure ends the process and a start-up takes over
// its signals; the library's message goes to standard output, which death tests do not read.
void iniciarComRoteiro(const RoteiroDeInicio &roteiro)
{
    dup2(STDERR_FILENO, STDOUT_FILENO);
    simularInicio(roteiro);
    init();
    std::exit(0);
}

class InicioTest : public ::testing::TestWithParam<CasoDeInicio> {};

TEST_P(InicioTest, AsksForTheDesktopsDepthAndReportsWhatFailed)
{
    const CasoDeInicio &caso = GetParam();
    EXPECT_EXIT(iniciarComRoteiro(caso.roteiro), ::testing::ExitedWithCode(caso.status), caso.saida);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, InicioTest,
    ::testing::Values(CasoDeInicio{"area_de_32_bits", {32, Falha::nenhuma, ""}, 0, chamadasComProfundidade(32)},
                      CasoDeInicio{"area_de_24_bits", {24, Falha::nenhuma, ""}, 0, chamadasComProfundidade(24)},
                      CasoDeInicio{"area_de_16_bits", {16, Falha::nenhuma, ""}, 0, chamadasComProfundidade(16)},
                      CasoDeInicio{"area_de_15_bits", {15, Falha::nenhuma, ""}, 0, chamadasComProfundidade(15)},
                      CasoDeInicio{"area_de_8_bits", {8, Falha::nenhuma, ""}, 0, chamadasComProfundidade(8)},
                      CasoDeInicio{"area_desconhecida", {0, Falha::nenhuma, ""}, 0, chamadasComProfundidade(32)},
                      CasoDeInicio{"biblioteca_recusada",
                                   {24, Falha::biblioteca, "no system driver answers"},
                                   255,
                                   BIBLIOTECA_RECUSADA},
                      CasoDeInicio{"janela_recusada",
                                   {24, Falha::janela, "Unsupported screen size"},
                                   255,
                                   "^Cannot open the 800x600 window: Unsupported screen size\n"
                                   "calls: allegro_init, desktop_color_depth, set_color_depth\\(24\\), " +
                                       JANELA + "\n$"},
                      // A shortage the system reports is named, whatever the library's own text says.
                      CasoDeInicio{"biblioteca_sem_descritores",
                                   {24, Falha::biblioteca, "", EMFILE},
                                   255,
                                   "^Too many open files to start the Allegro library\\.\ncalls: allegro_init\n$"},
                      // EAGAIN is what Xlib's read of its connection leaves before a server's refusal: no thread
                      // limit, while threads can be made.
                      CasoDeInicio{"biblioteca_recusada_com_eagain",
                                   {24, Falha::biblioteca, "", EAGAIN},
                                   255,
                                   "^Cannot start the Allegro library; is there a .*\ncalls: allegro_init\n$"},
                      CasoDeInicio{"janela_sem_memoria",
                                   {24, Falha::janela, "Can not create XImage", ENOMEM},
                                   255,
                                   "^Not enough memory to open the 800x600 window\\.\n"
                                   "calls: allegro_init, desktop_color_depth, set_color_depth\\(24\\), " +
                                       JANELA + "\n$"},
                      CasoDeInicio{"teclado_recusado",
                                   {24, Falha::teclado, ""},
                                   255,
                                   "^Cannot install the keyboard\\.\ncalls: allegro_init, desktop_color_depth, "
                                   "set_color_depth\\(24\\), " +
                                       JANELA + ", install_timer, install_keyboard\n$"}),
    [](const ::testing::TestParamInfo<CasoDeInicio> &caso) { return std::string(caso.param.nome); });

// Starts against the script, whose refused window leaves less than one frame of memory to spare.
void iniciarSemMemoria()
{
    dup2(STDERR_FILENO, STDOUT_FILENO);
    RoteiroDeInicio roteiro{24, Falha::janela, "Can not create XImage"};
    roteiro.semMemoria = true;
    simularInicio(roteiro);
    init();
    std::exit(0);
}

// The library's X11 driver loses the system's error number when it cannot allocate the window's image: a window
// refused while memory is short is named a shortage all the same, not by the library's own words.
TEST(InicioSemMemoriaTest, AWindowRefusedWhileMemoryIsShortNamesTheShortage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: no memory limit can be set here";
#endif
    EXPECT_EXIT(iniciarSemMemoria(), ::testing::ExitedWithCode(255),
                "^Not enough memory to open the 800x600 window\\.\n");
}

}  // namespace
