/*
 * Confirms that a parsed decode context has the shape the decoders index into without further
 * checks. Plane 0 is the reference that every other plane must match, and the frame stream pointer
 * and part count must both be set.
 */
#include "DecodeContext.h"

#include "ImageTypes.h"

namespace dru {

bool isConsistent(const holva_dru_decode_ctx& ctx)
{
    // Any of these top-level fields being off rejects the context before any plane is touched. In
    // particular, `ctx.planes[0]` is read only after the plane count is known to be four.
    if (ctx.planes.size() != kPlaneCount || ctx.layout > 1 || ctx.outputType >= kImageTypeCount || ctx.parts == 0 ||
        ctx.stream == nullptr)
        return false;
    const DruPlane& first = ctx.planes[0];
    for (const DruPlane& plane : ctx.planes) {
        if (plane.width == 0 || plane.height == 0 || plane.bits == 0)
            return false;
        // Plane 0 is compared with itself on the first pass. That pass always succeeds, so only
        // planes 1 to 3 can fail here.
        if (plane.width != first.width || plane.height != first.height || plane.bits != first.bits)
            return false;
        // Each plane needs one row-table entry per row of its height, so a table of any other
        // length is refused.
        if (!plane.rows.present() || plane.rows.size() != first.rows.size() || plane.rows.size() != plane.height)
            return false;
    }
    return true;
}

} // namespace dru
