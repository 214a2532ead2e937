/* Holds a file the way a Windows program does, so that tests can watch what others see:
 *   sostener MODE FILE READY STOP
 * MODE: exclusivo (share mode 0), denegar-escritura (others may only read) or bloqueo (full
 * sharing and a byte-range lock over the file). Once FILE is held, READY is created; when STOP
 * appears (or after two minutes, so a broken test leaves nothing behind) a marker is appended to
 * FILE through the same handle and the program ends. Exit status 0 when all of that worked. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static const char kMarker[] = "<sostenido>";
static const DWORD kPollMs = 50;
static const DWORD kLimitMs = 120000;

static int fail(const char* what) {
    fprintf(stderr, "sostener: %s failed (error %lu)\n", what, (unsigned long)GetLastError());
    return 2;
}

static int shareMode(const char* mode, DWORD* share) {
    if (strcmp(mode, "exclusivo") == 0) {
        *share = 0;
    } else if (strcmp(mode, "denegar-escritura") == 0) {
        *share = FILE_SHARE_READ;
    } else if (strcmp(mode, "bloqueo") == 0) {
        *share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    } else {
        return 0;
    }
    return 1;
}

static int createReady(const char* path) {
    HANDLE ready = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (ready == INVALID_HANDLE_VALUE) {
        return 0;
    }
    CloseHandle(ready);
    return 1;
}

static void waitForStop(const char* path) {
    DWORD waited = 0;
    while (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES && waited < kLimitMs) {
        Sleep(kPollMs);
        waited += kPollMs;
    }
}

static int appendMarker(HANDLE file) {
    DWORD written = 0;
    if (SetFilePointer(file, 0, NULL, FILE_END) == INVALID_SET_FILE_POINTER) {
        return 0;
    }
    return WriteFile(file, kMarker, (DWORD)strlen(kMarker), &written, NULL) &&
           written == strlen(kMarker);
}

int main(int argc, char** argv) {
    DWORD share = 0;
    if (argc != 5 || !shareMode(argv[1], &share)) {
        fprintf(stderr, "uso: sostener exclusivo|denegar-escritura|bloqueo ARCHIVO LISTO FIN\n");
        return 1;
    }
    const int lock = strcmp(argv[1], "bloqueo") == 0;
    HANDLE file = CreateFileA(argv[2], GENERIC_READ | GENERIC_WRITE, share, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) {
        return fail("CreateFile");
    }
    DWORD size = GetFileSize(file, NULL);
    if (lock && !LockFile(file, 0, 0, size, 0)) {
        CloseHandle(file);
        return fail("LockFile");
    }
    int status = 0;
    if (!createReady(argv[3])) {
        status = fail("creating the ready file");
    } else {
        waitForStop(argv[4]);
    }
    if (lock) {
        UnlockFile(file, 0, 0, size, 0);
    }
    if (status == 0 && !appendMarker(file)) {
        status = fail("WriteFile");
    }
    CloseHandle(file);
    return status;
}
