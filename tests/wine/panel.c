/* A small host window for the tests: a top-level window "Velkorin" with a child panel at an
   offset, like the timetabling program's.

   panel.exe [PROGRAMA PALABRA]

   Prints "panel HWND" and "raiz HWND" (hexadecimal) once both windows are shown. With PROGRAMA,
   starts "PROGRAMA PALABRA <panel HWND>" by CreateProcess; prints "fin STATUS" when it ends, if
   Wine gave a process handle.
   Runs until its window is closed or the process is killed. */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

static HANDLE child = NULL;

static LRESULT CALLBACK hostProc(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, w, l);
}

static int startChild(const char* program, const char* word, HWND panel) {
    char line[2048];
    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    snprintf(line, sizeof line, "\"%s\" %s %llx", program, word,
             (unsigned long long)(ULONG_PTR)panel);
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    if (!CreateProcessA(NULL, line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
        printf("error %lu\n", (unsigned long)GetLastError());
        fflush(stdout);
        return 0;
    }
    /* Wine gives no process handle for a Linux program it starts. */
    if (process.hThread != NULL) {
        CloseHandle(process.hThread);
    }
    child = process.hProcess;
    printf("proceso %d\n", child != NULL);
    fflush(stdout);
    return 1;
}

int main(int argc, char** argv) {
    WNDCLASSA host;
    HWND root, panel;
    MSG message;
    /* Plain "\n" line ends for the Linux side that reads them. */
    _setmode(_fileno(stdout), _O_BINARY);
    ZeroMemory(&host, sizeof host);
    host.lpfnWndProc = hostProc;
    host.hInstance = GetModuleHandleA(NULL);
    host.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    host.hCursor = LoadCursorA(NULL, (LPCSTR)IDC_ARROW);
    host.lpszClassName = "AnfitrionPrueba";
    RegisterClassA(&host);
    root = CreateWindowExA(0, "AnfitrionPrueba", "Velkorin", WS_OVERLAPPEDWINDOW, 60, 40, 800, 480,
                           NULL, NULL, host.hInstance, NULL);
    panel = CreateWindowExA(WS_EX_CLIENTEDGE, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_GRAYRECT, 70,
                            50, 660, 340, root, NULL, host.hInstance, NULL);
    ShowWindow(root, SW_SHOWNORMAL);
    UpdateWindow(root);
    printf("panel %llx\nraiz %llx\n", (unsigned long long)(ULONG_PTR)panel,
           (unsigned long long)(ULONG_PTR)root);
    fflush(stdout);
    if (argc == 3 && !startChild(argv[1], argv[2], panel)) {
        return 1;
    }
    for (;;) {
        DWORD count = child != NULL ? 1 : 0;
        DWORD woken = MsgWaitForMultipleObjects(count, &child, FALSE, INFINITE, QS_ALLINPUT);
        if (child != NULL && woken == WAIT_OBJECT_0) {
            DWORD status = 0;
            GetExitCodeProcess(child, &status);
            printf("fin %lu\n", (unsigned long)status);
            fflush(stdout);
            CloseHandle(child);
            child = NULL;
            continue;
        }
        while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                return 0;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
}
