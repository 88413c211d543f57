// One application object for a whole test program, made on first use:
// QApplication for window tests, QGuiApplication where painting is enough.
#pragma once

template <class Application> Application &testApplication()
{
    static int argc = 1;
    static char name[] = "talemill-test";
    static char *argv[] = {name, nullptr};
    static Application *app = new Application(argc, argv);
    return *app;
}
