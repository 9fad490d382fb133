#pragma once

namespace velmora {

// Makes the console's standard streams safe for the viewer before the toolkit opens anything:
// see standard_streams.cpp for what each system needs.
void prepareStandardStreams();

}  // namespace velmora
