// The programs started in a Russian desktop: Qt takes the locale from the
// environment, and Lua must still write, read and order as in the C locale.
#include "shell/lua_host.h"
#include "shell/reporting_application.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace
{

const char *const Russian = "ru_RU.UTF-8";

// True when the C library can load a Russian UTF-8 locale, made in `folder`
// from the system's locale sources when none is installed.
bool russianLocaleLoads(const std::string &folder)
{
    if (!std::setlocale(LC_ALL, Russian)) {
        const std::string make = "localedef -i ru_RU -f UTF-8 " + folder + "/" + Russian + " >/dev/null 2>&1";
        if (std::system(make.c_str()) == -1)
            return false;
        setenv("LOCPATH", folder.c_str(), 1);
    }
    const bool loads = std::setlocale(LC_ALL, Russian) != nullptr;
    std::setlocale(LC_ALL, "C");
    return loads;
}

struct LocaleCase {
    const char *expression, *text;
};

TEST(DesktopLocale, LuaWritesReadsAndOrdersAsInTheCLocale)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    if (!russianLocaleLoads(folder.path().toStdString()))
        GTEST_SKIP() << "no Russian locale can be loaded on this machine";
    setenv("LC_ALL", Russian, 1);
    int argc = 1;
    char name[] = "desktop_locale_test";
    char *argv[] = {name, nullptr};
    ReportingApplication app(argc, argv);
    // Qt did hand the desktop's locale to the C library.
    ASSERT_STREQ(std::setlocale(LC_CTYPE, nullptr), Russian);

    LuaHost host;
    host.RunLua("dofile 'startup.lua'");
    const LocaleCase cases[] = {
        {"tostring (1.5)", "1.5"},
        {"tostring (tonumber ('2.5'))", "2.5"},
        {"string.format ('%.14g', 0.25)", "0.25"},
        {"lua_number (1.5)", "1.5"}, // the number as a save writes it
        {"tostring ('B' < 'a')", "true"},
        {"tostring ('Z' < '_')", "true"},
        {"os.date ('!%B %A', 0)", "January Thursday"},
    };
    for (const LocaleCase &c : cases)
        EXPECT_EQ(host.LuaValueText(c.expression), c.text) << c.expression;
}

} // namespace
