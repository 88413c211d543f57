# cmake -DINPUT=<CP1251 file> -DOUTPUT=<.cpp> -P embed_help.cmake
# Writes a source that returns the bytes of INPUT from helpKeeperText().
file(READ ${INPUT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}.tmp
"// Generated from help/help.lua by the build: do not edit.
#include \"help/help_source.h\"

namespace {
const char helpSourceBytes[] = {
    ${bytes}
};
}

QByteArray helpKeeperText()
{
    return QByteArray::fromRawData(helpSourceBytes, ${size});
}
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
