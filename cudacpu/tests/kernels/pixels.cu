#include "gpu_portable.h"
#include "test_kernels.h"

namespace testkernels {
namespace {

__global__ void scaleKernel(const float* in, float* out, int width, int height, float gain, float offset)
{
    const int x = blockIdx.x * blockDim.x + threadIdx.x;
    const int y = blockIdx.y * blockDim.y + threadIdx.y;
    if (x < width && y < height)
        out[y * width + x] = in[y * width + x] * gain + offset;
}

__global__ void sampleKernel(cudaTextureObject_t tex, int fetch, const float4* coords, float4* out, int n)
{
    const int i = blockIdx.x * blockDim.x + threadIdx.x;
    if (i >= n)
        return;
    const float4 c = coords[i];
    float4 r = make_float4(0.0f, 0.0f, 0.0f, 0.0f);
    switch (static_cast<Fetch>(fetch)) {
    case Fetch::Fetch1D:
        r.x = tex1Dfetch<float>(tex, __float2int_rz(c.x));
        break;
    case Fetch::Fetch1DNormalized2: {
        const float2 v = tex1Dfetch<float2>(tex, __float2int_rz(c.x));
        r.x = v.x;
        r.y = v.y;
        break;
    }
    case Fetch::Tex1D:
        r.x = tex1D<float>(tex, c.x);
        break;
    case Fetch::Tex2D:
        r.x = tex2D<float>(tex, c.x, c.y);
        break;
    case Fetch::Tex3D:
        r.x = tex3D<float>(tex, c.x, c.y, c.z);
        break;
    case Fetch::Tex2DNormalized4:
        r = tex2D<float4>(tex, c.x, c.y);
        break;
    case Fetch::Tex2DElement4: {
        const uchar4 v = tex2D<uchar4>(tex, c.x, c.y);
        r = make_float4(v.x, v.y, v.z, v.w);
        break;
    }
    case Fetch::Fetch1DInt:
        r.x = __int2float_rn(tex1Dfetch<int>(tex, __float2int_rz(c.x)));
        break;
    }
    out[i] = r;
}

} // namespace

cudaError_t scalePixels(const float* in, float* out, int width, int height, float gain, float offset,
                        cudaStream_t stream)
{
    dim3 block(64, 4);
    dim3 grid((width + 63) / 64, (height + 3) / 4);
    return qis::gpu::launch<scaleKernel>(grid, block, 0, stream, in, out, width, height, gain, offset);
}

cudaError_t scaleWithConfig(float* data, dim3 grid, dim3 block, size_t sharedBytes, cudaStream_t stream)
{
    return qis::gpu::launch<scaleKernel>(grid, block, sharedBytes, stream, data, data, 0, 0, 1.0f, 0.0f);
}

cudaError_t sampleTexture(cudaTextureObject_t tex, Fetch fetch, const float4* coords, float4* out, int n,
                          cudaStream_t stream)
{
    return qis::gpu::launch<sampleKernel>(dim3((n + 63) / 64), dim3(64), 0, stream, tex, static_cast<int>(fetch),
                                          coords, out, n);
}

} // namespace testkernels
