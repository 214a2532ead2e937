/* Behaves as the timetabling program does when it hands a run to Quorvane:
 *   anfitrion FACTS PROGRAM WORD STOP
 * A top-level window "Velkorin" with a coloured child panel; PROGRAM is started with the command
 * line "PROGRAM" WORD <panel handle in hex> and the program keeps pumping messages until the
 * started process ends (when Wine hands back a process handle) or STOP appears, so that what is
 * docked into the panel stays alive. FACTS receives name=value lines: the window's X11 window,
 * the panel's handle, position and size, then "lanzado", and at the end "salida" and "fin".
 * Exit status 0 when the program was started. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static const int kWindowWidth = 760;
static const int kWindowHeight = 460;
static const int kPanelX = 40;
static const int kPanelY = 70;
static const int kPanelWidth = 700;
static const int kPanelHeight = 360;
static const DWORD kPollMs = 50;
static const DWORD kLimitMs = 180000;

static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DESTROY && GetParent(hwnd) == NULL) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

static int registerClass(const char* name, COLORREF colour) {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleA(NULL);
    wc.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    wc.hbrBackground = CreateSolidBrush(colour);
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

/* Returns 0 once the quit message came. */
static int pump(void) {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            return 0;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 1;
}

/* The X11 window Wine made for WINDOW; it exists once the window is shown. */
static ULONG_PTR x11Window(HWND window) {
    DWORD waited = 0;
    ULONG_PTR x11 = 0;
    while ((x11 = (ULONG_PTR)GetPropA(window, "__wine_x11_whole_window")) == 0 && waited < 10000) {
        pump();
        Sleep(kPollMs);
        waited += kPollMs;
    }
    return x11;
}

static void writeFacts(FILE* facts, HWND window, HWND panel) {
    POINT onScreen = {0, 0};
    POINT inWindow = {0, 0};
    RECT panelRect, windowRect;
    ClientToScreen(panel, &onScreen);
    MapWindowPoints(panel, window, &inWindow, 1);
    GetClientRect(panel, &panelRect);
    GetClientRect(window, &windowRect);
    fprintf(facts, "x11=%lx\n", (unsigned long)x11Window(window));
    fprintf(facts, "panel=%lX\n", (unsigned long)(ULONG_PTR)panel);
    fprintf(facts, "panel_pantalla=%ld,%ld\n", (long)onScreen.x, (long)onScreen.y);
    fprintf(facts, "panel_ventana=%ld,%ld\n", (long)inWindow.x, (long)inWindow.y);
    fprintf(facts, "panel_tamano=%ld,%ld\n", (long)panelRect.right, (long)panelRect.bottom);
    fprintf(facts, "ventana_tamano=%ld,%ld\n", (long)windowRect.right, (long)windowRect.bottom);
    fflush(facts);
}

static int start(FILE* facts, const char* program, const char* word, HWND panel,
                 PROCESS_INFORMATION* process) {
    char commandLine[2 * MAX_PATH];
    STARTUPINFOA startup;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    memset(process, 0, sizeof *process);
    snprintf(commandLine, sizeof commandLine, "\"%s\" %s %lX", program, word,
             (unsigned long)(ULONG_PTR)panel);
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, NULL, &startup, process)) {
        fprintf(facts, "error=%lu\nlanzado=0\n", (unsigned long)GetLastError());
        fflush(facts);
        return 0;
    }
    fprintf(facts, "lanzado=1\n");
    fflush(facts);
    return 1;
}

/* Pumps messages until the process ends, STOP appears, the window closes or time runs out. */
static void waitForEnd(FILE* facts, HANDLE process, const char* stop) {
    DWORD waited = 0;
    const DWORD handles = process != NULL ? 1 : 0;
    while (waited < kLimitMs && GetFileAttributesA(stop) == INVALID_FILE_ATTRIBUTES) {
        const DWORD woke =
            MsgWaitForMultipleObjects(handles, &process, FALSE, kPollMs, QS_ALLINPUT);
        if (handles == 1 && woke == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(process, &code);
            fprintf(facts, "salida=%lu\n", (unsigned long)code);
            return;
        }
        if (!pump()) {
            break;
        }
        waited += kPollMs;
    }
    /* Wine starts a Linux program without a process handle: its end cannot be seen from here. */
    fprintf(facts, "salida=%s\n", process != NULL ? "sin-terminar" : "sin-proceso");
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "uso: anfitrion DATOS PROGRAMA PALABRA FIN\n");
        return 1;
    }
    FILE* facts = fopen(argv[1], "w");
    if (facts == NULL || !registerClass("VelkorinPrincipal", RGB(0xE8, 0xE8, 0xE0)) ||
        !registerClass("VelkorinPanel", RGB(0x1F, 0x6F, 0x8F))) {
        fprintf(stderr, "anfitrion: cannot start (error %lu)\n", (unsigned long)GetLastError());
        return 2;
    }
    RECT outer = {0, 0, kWindowWidth, kWindowHeight};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowA("VelkorinPrincipal", "Velkorin", WS_OVERLAPPEDWINDOW, 20, 20,
                                outer.right - outer.left, outer.bottom - outer.top, NULL, NULL,
                                GetModuleHandleA(NULL), NULL);
    HWND panel = CreateWindowA("VelkorinPanel", "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                               kPanelX, kPanelY, kPanelWidth, kPanelHeight, window, NULL,
                               GetModuleHandleA(NULL), NULL);
    CreateWindowA("STATIC", "Horario del centro", WS_CHILD | WS_VISIBLE, kPanelX, 24, 300, 24,
                  window, NULL, GetModuleHandleA(NULL), NULL);
    if (window == NULL || panel == NULL) {
        fprintf(stderr, "anfitrion: CreateWindow failed (error %lu)\n",
                (unsigned long)GetLastError());
        return 2;
    }
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    pump();
    writeFacts(facts, window, panel);

    PROCESS_INFORMATION process;
    const int started = start(facts, argv[2], argv[3], panel, &process);
    if (started) {
        waitForEnd(facts, process.hProcess, argv[4]);
        if (process.hProcess != NULL) {
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
    }
    fprintf(facts, "fin\n");
    fclose(facts);
    DestroyWindow(window);
    return started ? 0 : 3;
}
