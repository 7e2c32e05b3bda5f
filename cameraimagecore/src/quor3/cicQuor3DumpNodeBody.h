#pragma once

namespace camera_image_core {

class ByteWriter;
class PipelineNodeBase;
class TolmImageCore;

// Writes the tables a used node of the camera-internal core delivers now: the core's getter of the
// node's code, called with the request recorded on the node and without marking it. A failing
// getter throws CicSignal with its code; a code without a body throws 26.
void writeDumpNodeBody(TolmImageCore& core, PipelineNodeBase& node, ByteWriter& out);

} // namespace camera_image_core
