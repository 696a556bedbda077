// Sends the lines of the engine's log and of the message library to the platform log.
#pragma once

namespace speech::tts {

// Replaces the sinks of both, for the whole process.
void InstallLogHooks();

}  // namespace speech::tts
