/*
 * Routes the toolkit's warnings and errors to the console through one formatter; an error then
 * also ends the program.
 */
#include "viewer/toolkit_messages.h"

#include <GL/freeglut.h>

#include <cstdarg>
#include <cstdio>

#include "platform/console.h"
#include "viewer/callbacks.h"

namespace velmora {

namespace {

const char* program = "";

void say(const char* format, va_list args) {
    char text[Console::kMaxMessageLength + 1];
    // Longer text is cut to kMaxMessageLength characters, still null-terminated.
    std::vsnprintf(text, sizeof text, format, args);
    report(ConsoleStream::Errors, "freeglut (%s): %s\n", program, text);
}

void sayError(const char* format, va_list args) {
    say(format, args);
    endProgram(ProgramEnd::ToolkitFailed);
}

}  // namespace

void sendToolkitMessagesToTheConsole(const char* programName) {
    // Only the pointer is kept, so the name must outlive every later message.
    program = programName;
    glutInitWarningFunc(say);
    glutInitErrorFunc(sayError);
}

}  // namespace velmora
