#include "engine/PluginProcessor.h"

void KelpwickProcessor::handleAsyncUpdate()
{
}
