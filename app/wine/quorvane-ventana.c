/* Asks Wine about a window handle for Quorvane, which runs outside Wine and cannot.

   quorvane-ventana HWND   (HWND in hexadecimal digits)

   Prints, one "name value" per line:
     raiz HWND          the window's top-level window (hexadecimal)
     x11 ID             the X11 window Wine made for that top-level window (hexadecimal)
     cliente X Y        the window's client-area origin in screen coordinates
     tamano ANCHO ALTO  the window's client-area size

   Exit status: 0 all printed; 1 no such window; 2 bad arguments; 3 the top-level window has no
   X11 window (not shown yet, or another display driver). */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static int readHandle(const char* text, HWND* window) {
    char* end = NULL;
    unsigned long long value;
    if (text[0] == '\0') {
        return 0;
    }
    value = strtoull(text, &end, 16);
    if (*end != '\0') {
        return 0;
    }
    *window = (HWND)(ULONG_PTR)value;
    return 1;
}

int main(int argc, char** argv) {
    HWND window, root;
    HANDLE x11;
    POINT origin = {0, 0};
    RECT client;
    /* Plain "\n" line ends for the Linux side that reads them. */
    _setmode(_fileno(stdout), _O_BINARY);
    if (argc != 2 || !readHandle(argv[1], &window)) {
        fprintf(stderr, "uso: quorvane-ventana HWND-en-hexadecimal\n");
        return 2;
    }
    if (!IsWindow(window)) {
        return 1;
    }
    root = GetAncestor(window, GA_ROOT);
    if (root == NULL) {
        root = window;
    }
    printf("raiz %llx\n", (unsigned long long)(ULONG_PTR)root);
    /* Wine's X11 driver records, on each top-level window, the X11 window it made for it. */
    x11 = GetPropA(root, "__wine_x11_whole_window");
    if (x11 == NULL) {
        fflush(stdout);
        return 3;
    }
    printf("x11 %llx\n", (unsigned long long)(ULONG_PTR)x11);
    ClientToScreen(window, &origin);
    printf("cliente %ld %ld\n", (long)origin.x, (long)origin.y);
    if (GetClientRect(window, &client)) {
        printf("tamano %ld %ld\n", (long)(client.right - client.left),
               (long)(client.bottom - client.top));
    }
    fflush(stdout);
    return 0;
}
