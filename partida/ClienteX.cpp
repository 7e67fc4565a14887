// Xlib and XTest on the test's side of the connection.
#include "ClienteX.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <map>
#include <stdexcept>
#include <thread>

namespace {

// Takes one channel out of a pixel and scales it to 0..255. Mask and pixel shift right together
// until the mask's lowest bit is at 0, which leaves the mask as the channel's largest value: mask
// 0xF800 with pixel 0x8000 gives 16 out of 31, hence 131.
int canal(unsigned long pixel, unsigned long mascara)
{
    // A mask with no bit set would keep the loop below running for ever.
    if (mascara == 0) {
        return 0;
    }
    unsigned long deslocado = mascara;
    unsigned long valor = pixel & mascara;
    while ((deslocado & 1UL) == 0) {
        deslocado >>= 1U;
        valor >>= 1U;
    }
    return static_cast<int>(valor * 255 / deslocado);
}

// X errors show in the calls' own results (a failed capture throws), not through Xlib's default handler, which
// ends the whole test process on the spot and so skips every clean-up: temporary folders, child processes.
int semSair(Display * /*conexao*/, XErrorEvent * /*erro*/)
{
    return 0;
}

// A window can go between being listed and being asked about; the call then returns 0 and it
// counts as not viewable. IsViewable also needs every ancestor mapped.
bool viewable(Display *conexao, Window janela)
{
    XWindowAttributes atributos;
    return XGetWindowAttributes(conexao, janela, &atributos) != 0 && atributos.map_state == IsViewable;
}

}  // namespace

ClienteX::ClienteX(const std::string &display) : conexao(XOpenDisplay(display.c_str()))
{
    // Throwing here means the destructor does not run, so XCloseDisplay never gets the null
    // connection.
    if (conexao == nullptr) {
        throw std::runtime_error("cannot open display " + display);
    }
    // Xlib keeps one error handler for the whole process, so this covers other connections too and
    // outlives this object.
    XSetErrorHandler(semSair);
}

ClienteX::~ClienteX()
{
    XCloseDisplay(conexao);
}

// A window manager puts each program's window inside a frame of its own: the named windows are looked for below
// the frames too, though not below a named window.
std::vector<Window> ClienteX::janelas(const std::string &nome)
{
    std::vector<Window> achadas;
    std::vector<Window> porVer{DefaultRootWindow(conexao)};
    while (!porVer.empty()) {
        const Window pai = porVer.back();
        porVer.pop_back();
        // These stay zero when the query fails because the window has gone, and the loop then
        // visits nothing.
        Window raiz = 0;
        Window avo = 0;
        Window *filhas = nullptr;
        unsigned int quantas = 0;
        XQueryTree(conexao, pai, &raiz, &avo, &filhas, &quantas);
        for (unsigned int i = 0; i < quantas; ++i) {
            char *titulo = nullptr;
            // Only untitled windows are searched further; a window with another title, or one not
            // yet viewable, is dropped along with its children.
            if (XFetchName(conexao, filhas[i], &titulo) == 0 || titulo == nullptr) {
                porVer.push_back(filhas[i]);
            } else if (nome == titulo && viewable(conexao, filhas[i])) {
                achadas.push_back(filhas[i]);
            }
            XFree(titulo);
        }
        XFree(filhas);
    }
    return achadas;
}

// Looks every 10 ms and returns the first match found. A wait of zero gives nullopt without
// looking even once.
std::optional<Window> ClienteX::esperarJanela(const std::string &nome, std::chrono::milliseconds espera)
{
    const auto limite = std::chrono::steady_clock::now() + espera;
    while (std::chrono::steady_clock::now() < limite) {
        const std::vector<Window> achadas = janelas(nome);
        if (!achadas.empty()) {
            return achadas.front();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

Imagem ClienteX::capturar(Window janela)
{
    XWindowAttributes atributos;
    XGetWindowAttributes(conexao, janela, &atributos);
    return decodificar(janela, atributos.visual, atributos.colormap, atributos.width, atributos.height);
}

// A pixmap carries no visual or colormap of its own, so the screen's defaults are used to read its
// pixels.
Imagem ClienteX::capturarPixmap(Pixmap pixmap, int largura, int altura)
{
    const int tela = DefaultScreen(conexao);
    return decodificar(pixmap, DefaultVisual(conexao, tela), DefaultColormap(conexao, tela), largura, altura);
}

Imagem ClienteX::decodificar(Drawable origem, const Visual *visual, Colormap cores, int largura, int altura)
{
    XImage *ximage = XGetImage(conexao, origem, 0, 0, static_cast<unsigned>(largura), static_cast<unsigned>(altura),
                               AllPlanes, ZPixmap);
    // The server refuses a window that is unmapped or partly off the screen; with the handler
    // above, that arrives here as null.
    if (ximage == nullptr) {
        throw std::runtime_error("XGetImage failed");
    }
    // In these visuals a pixel is an index into the colormap, so the channel masks cannot be used.
    const bool comPaleta = visual->c_class == PseudoColor || visual->c_class == StaticColor ||
                           visual->c_class == GrayScale || visual->c_class == StaticGray;
    // Each XQueryColor is a round trip to the server, so colours are remembered: at 8 bits that is
    // at most 256 queries instead of one per pixel.
    std::map<unsigned long, Cor> paleta;
    Imagem imagem(largura, altura);
    for (int y = 0; y < altura; ++y) {
        for (int x = 0; x < largura; ++x) {
            const unsigned long pixel = XGetPixel(ximage, x, y);
            if (!comPaleta) {
                imagem.em(x, y) = Cor{canal(pixel, visual->red_mask), canal(pixel, visual->green_mask),
                                      canal(pixel, visual->blue_mask)};
                continue;
            }
            auto conhecida = paleta.find(pixel);
            if (conhecida == paleta.end()) {
                XColor cor{};
                cor.pixel = pixel;
                XQueryColor(conexao, cores, &cor);
                // XColor channels have 16 bits; the high byte is kept, so 0xFFFF becomes 255.
                conhecida = paleta.emplace(pixel, Cor{cor.red >> 8U, cor.green >> 8U, cor.blue >> 8U}).first;
            }
            imagem.em(x, y) = conhecida->second;
        }
    }
    XDestroyImage(ximage);
    return imagem;
}

// Captures at least once, and on timeout returns the last picture although it fails the condition,
// so the caller has to test the result itself.
Imagem ClienteX::esperarQuadro(Window janela, const std::function<bool(const Imagem &)> &condicao,
                               std::chrono::milliseconds espera)
{
    const auto limite = std::chrono::steady_clock::now() + espera;
    Imagem imagem = capturar(janela);
    while (!condicao(imagem) && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        imagem = capturar(janela);
    }
    return imagem;
}

// Each difference restarts the quiet period, so the picture must stay equal for all of `quieto`. A
// change that comes and goes between two captures is not noticed.
Imagem ClienteX::esperarParado(Window janela, std::chrono::milliseconds quieto)
{
    Imagem anterior = capturar(janela);
    auto desde = std::chrono::steady_clock::now();
    const auto limite = desde + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        Imagem atual = capturar(janela);
        if (!(atual == anterior)) {
            anterior = std::move(atual);
            desde = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - desde >= quieto) {
            return atual;
        }
    }
    // A picture still changing after 10 seconds is returned as last seen, with no error.
    return anterior;
}

void ClienteX::apontarPara(Window janela)
{
    XWindowAttributes atributos;
    XGetWindowAttributes(conexao, janela, &atributos);
    Window filha = 0;
    int x = 0;
    int y = 0;
    // XTest moves the pointer in screen coordinates, so the window's centre is translated to the
    // root first.
    XTranslateCoordinates(conexao, janela, DefaultRootWindow(conexao), atributos.width / 2, atributos.height / 2, &x,
                          &y, &filha);
    XTestFakeMotionEvent(conexao, DefaultScreen(conexao), x, y, CurrentTime);
    // Xlib buffers requests; XSync sends them and waits until the server has handled them.
    XSync(conexao, False);
}

void ClienteX::focar(Window janela)
{
    XSetInputFocus(conexao, janela, RevertToPointerRoot, CurrentTime);
    XSync(conexao, False);
}

void ClienteX::tecla(unsigned long keysym, bool pressionada)
{
    teclas({keysym}, pressionada);
}

// The events go to whichever window has the focus, in the order given, and a pressed key stays
// down until it is released by a second call. No modifier is added: XK_a and XK_A press the same
// key.
void ClienteX::teclas(const std::vector<unsigned long> &keysyms, bool pressionadas)
{
    for (const unsigned long keysym : keysyms) {
        XTestFakeKeyEvent(conexao, XKeysymToKeycode(conexao, keysym), pressionadas ? True : False, CurrentTime);
    }
    XSync(conexao, False);
}

// Sends the message a window manager sends when its close button is pressed; the program itself
// decides whether to end.
void ClienteX::pedirFechamento(Window janela)
{
    XEvent evento{};
    evento.xclient.type = ClientMessage;
    evento.xclient.window = janela;
    evento.xclient.message_type = XInternAtom(conexao, "WM_PROTOCOLS", False);
    // Format 32 makes Xlib read the data as the longs in data.l.
    evento.xclient.format = 32;
    evento.xclient.data.l[0] = static_cast<long>(XInternAtom(conexao, "WM_DELETE_WINDOW", False));
    evento.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(conexao, janela, False, NoEventMask, &evento);
    XSync(conexao, False);
}
