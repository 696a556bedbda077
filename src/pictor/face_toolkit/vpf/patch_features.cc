#include "pictor/face_toolkit/vpf/patch_features.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/vpf/rect_feature.h"

namespace pictor {
namespace {

// Throws from the class's reader unless the patch size is sane and the array has `count` items.
// Evaluation trusts these sizes: a shorter array would be read beyond its end, and a side beyond
// 4096 would overflow the int32 index products (pixel times table size).
void checkSize(const char* className, const char* array, int64_t size, int64_t count) {
  if (size != count) {
    throw ert_Error("esm_InStream& %s::read( esm_InStream& inA ):\n%s holds %i values, not %i",
                    className, array, static_cast<int32_t>(size), static_cast<int32_t>(count));
  }
}

int64_t pixelCount(const char* className, int32_t width, int32_t height) {
  if (width < 0 || height < 0 || width > 4096 || height > 4096) {
    throw ert_Error("esm_InStream& %s::read( esm_InStream& inA ):\npatch size %i x %i", className,
                    width, height);
  }
  return int64_t{width} * height;
}

}  // namespace

// ---- vpf_Sequence

EBS_DEFINE_CLASS(vpf_Sequence);

void vpf_Sequence::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("feature arr =  ", &Self::featureArrE);
  s.field("acc thr arr =  ", &Self::accThrArrE);
  s.field("rej thr arr =  ", &Self::rejThrArrE);
  s.field("patch width =  ", &Self::patchWidthE);
  s.field("patch height = ", &Self::patchHeightE);
  s.field("normalized output = ", &Self::normalizedOutputE);
  // Elements are called as features: one of another class, or none, would be called through a
  // wrong or empty pointer.
  s.afterRead([](Self& self) {
    for (int32_t i = 0; i < self.featureArrE.size(); ++i) {
      if (!self.featureArrE.objectPtr(i).as<vpf_Feature>()) {
        throw ert_Error(
            "esm_InStream& vpf_Sequence::read( esm_InStream& inA ):\nelement %i is no "
            "vpf_Feature",
            i);
      }
    }
  });
}

float vpf_Sequence::activity(const uint8_t* patch, int32_t imageWidth, float average,
                             float invDev) const {
  float sum = 0;
  for (int32_t i = 0; i < featureArrE.size(); ++i) {
    sum += featureArrE.object<vpf_Feature>(i).activity(patch, imageWidth, average, invDev);
    if (i < rejThrArrE.size() && sum < rejThrArrE[i]) {
      return normalizedOutputE ? static_cast<float>(std::exp(double{sum} - rejThrArrE[i]) - 1.5)
                               : sum;
    }
    if (i < accThrArrE.size() && sum >= accThrArrE[i]) {
      return normalizedOutputE ? static_cast<float>(1.5 - std::exp(double{accThrArrE[i]} - sum))
                               : sum;
    }
  }
  return normalizedOutputE ? static_cast<float>(0.5 * ets_halfTanh(sum)) : sum;
}

// ---- vpf_LogisticFeature

EBS_DEFINE_CLASS(vpf_LogisticFeature);

void vpf_LogisticFeature::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("data =         ", &Self::dataE);
  s.field("ffc =          ", &Self::ffcE);
  s.field("sum =          ", &Self::sumE);
  s.field("thr =          ", &Self::thrE);
  s.field("patch width =  ", &Self::patchWidthE);
  s.field("patch height = ", &Self::patchHeightE);
  s.field("post fac =     ", &Self::postFacE);
  s.afterRead([](Self& self) {
    const char* name = "vpf_LogisticFeature";
    checkSize(name, "data", self.dataE.size(),
              pixelCount(name, self.patchWidthE, self.patchHeightE));
  });
}

float vpf_LogisticFeature::activity(const uint8_t* patch, int32_t imageWidth, float average,
                                    float invDev) const {
  uint32_t dot = 0;
  for (int32_t y = 0; y < patchHeightE; ++y) {
    const uint8_t* row = patch + int64_t{y} * imageWidth;
    const uint8_t* weights = dataE.data() + y * patchWidthE;
    for (int32_t x = 0; x < patchWidthE; ++x) dot += uint32_t{weights[x]} * row[x];
  }
  // The sum goes into the double expression as it is: above 2^24 a float would round it.
  const double normalised = (static_cast<double>(dot) * ffcE - double{average} * sumE) * invDev;
  const float v = static_cast<float>(normalised) - thrE;
  return static_cast<float>(postFacE * ets_halfTanh(v));
}

// ---- vpf_PixelFeature

EBS_DEFINE_CLASS(vpf_PixelFeature);

void vpf_PixelFeature::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("thr arr = ", &Self::thrArrE);
  s.field("wgt arr = ", &Self::wgtArrE);
  s.field("patch width =  ", &Self::patchWidthE);
  s.field("patch height = ", &Self::patchHeightE);
  s.afterRead([](Self& self) {
    const char* name = "vpf_PixelFeature";
    const int64_t pixels = pixelCount(name, self.patchWidthE, self.patchHeightE);
    checkSize(name, "thr arr", self.thrArrE.size(), pixels);
    checkSize(name, "wgt arr", self.wgtArrE.size(), pixels);
  });
}

float vpf_PixelFeature::activity(const uint8_t* patch, int32_t imageWidth, float average,
                                 float invDev) const {
  float sum = 0;
  for (int32_t y = 0, i = 0; y < patchHeightE; ++y) {
    const uint8_t* row = patch + int64_t{y} * imageWidth;
    for (int32_t x = 0; x < patchWidthE; ++x, ++i) {
      const bool above = (static_cast<float>(row[x]) - average) * invDev > thrArrE[i];
      sum += above ? wgtArrE[i] : -wgtArrE[i];
    }
  }
  return sum;
}

// ---- vpf_NdpFeature

EBS_DEFINE_CLASS(vpf_NdpFeature);

void vpf_NdpFeature::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("h size =       ", &Self::hSizeE);
  s.field("thr =          ", &Self::thrE);
  s.field("fac =          ", &Self::facE);
  s.field("patch width =  ", &Self::patchWidthE);
  s.field("patch height = ", &Self::patchHeightE);
  s.field("wgt arr =      ", &Self::wgtArrE);
  s.afterRead([](Self& self) {
    const char* name = "vpf_NdpFeature";
    const int64_t pixels = pixelCount(name, self.patchWidthE, self.patchHeightE);
    if (pixels > 0 && self.hSizeE < 1) checkSize(name, "h size", self.hSizeE, 1);
    checkSize(name, "wgt arr", self.wgtArrE.size(), pixels * self.hSizeE);
  });
}

float vpf_NdpFeature::activity(const uint8_t* patch, int32_t imageWidth, float average,
                               float invDev) const {
  float sum = 0;
  for (int32_t y = 0, i = 0; y < patchHeightE; ++y) {
    const uint8_t* row = patch + int64_t{y} * imageWidth;
    for (int32_t x = 0; x < patchWidthE; ++x, ++i) {
      const float value = ((static_cast<float>(row[x]) - average) * invDev - thrE) * facE;
      sum += wgtArrE[i * hSizeE + vpf_tableBin(value, hSizeE)];
    }
  }
  return sum;
}

// ---- vpf_FourierFeature

EBS_DEFINE_CLASS(vpf_FourierFeature);

void vpf_FourierFeature::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("fac arr =      ", &Self::facArrE);
  s.field("thr arr =      ", &Self::thrArrE);
  s.field("act arr =      ", &Self::actArrE);
  s.field("patch width =  ", &Self::patchWidthE);
  s.field("patch height = ", &Self::patchHeightE);
  s.field("tbl size =     ", &Self::tblSizeE);
  s.afterRead([](Self& self) {
    const char* name = "vpf_FourierFeature";
    pixelCount(name, self.patchWidthE, self.patchHeightE);
    const int32_t coefficients = self.coefficientCount();
    if (coefficients > 0 && self.tblSizeE < 1) checkSize(name, "tbl size", self.tblSizeE, 1);
    checkSize(name, "fac arr", self.facArrE.size(), coefficients);
    checkSize(name, "thr arr", self.thrArrE.size(), coefficients);
    checkSize(name, "act arr", self.actArrE.size(), int64_t{coefficients} * self.tblSizeE);
  });
}

int32_t vpf_FourierFeature::coefficientCount() const { return patchWidthE * (patchHeightE / 2); }

float vpf_FourierFeature::activity(const uint8_t* patch, int32_t imageWidth, float, float) const {
  inputE.size(patchWidthE, patchHeightE);
  for (int32_t y = 0; y < patchHeightE; ++y) {
    const uint8_t* row = patch + int64_t{y} * imageWidth;
    for (int32_t x = 0; x < patchWidthE; ++x) inputE.data()[y * patchWidthE + x] = row[x];
  }
  inputE.fadeToMean();
  inputE.standardize();
  fftE.forward(inputE, spectrumE);
  float sum = 0;
  for (int32_t i = 0; i < coefficientCount(); ++i) {
    const float value = spectrumE.data()[i] * facArrE[i] - thrArrE[i];
    sum += actArrE[i * tblSizeE + vpf_tableBin(value, tblSizeE)];
  }
  return sum;
}

// ---- vpf_GlpFeature

EBS_DEFINE_CLASS(vpf_GlpFeature);

void vpf_GlpFeature::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("ptc arr =      ", &Self::ptcArrE);
  s.field("idx arr =      ", &Self::idxArrE);
  s.field("fac arr =      ", &Self::facArrE);
  s.field("thr arr =      ", &Self::thrArrE);
  s.field("act arr =      ", &Self::actArrE);
  s.field("width =        ", &Self::widthE);
  s.field("height =       ", &Self::heightE);
  s.field("patch width =  ", &Self::patchWidthE);
  s.field("patch height = ", &Self::patchHeightE);
  s.field("tbl size =     ", &Self::tblSizeE);
  s.afterRead([](Self& self) {
    const char* name = "vpf_GlpFeature";
    const int64_t templatePixels = pixelCount(name, self.widthE, self.heightE);
    pixelCount(name, self.patchWidthE, self.patchHeightE);
    const int32_t templates = self.idxArrE.size();
    if (templates > 0 && self.tblSizeE < 1) checkSize(name, "tbl size", self.tblSizeE, 1);
    checkSize(name, "ptc arr", self.ptcArrE.size(), templates * templatePixels);
    checkSize(name, "fac arr", self.facArrE.size(), templates);
    checkSize(name, "thr arr", self.thrArrE.size(), templates);
    checkSize(name, "act arr", self.actArrE.size(), int64_t{templates} * self.tblSizeE);
    // A template placed partly outside the patch would correlate bytes beside the window.
    for (int32_t k = 0; k < templates; ++k) {
      const int32_t offset = self.idxArrE[k];
      const int32_t stride = std::max(self.patchWidthE, 1);
      if (offset < 0 || offset % stride + self.widthE > self.patchWidthE ||
          offset / stride + self.heightE > self.patchHeightE) {
        throw ert_Error(
            "esm_InStream& vpf_GlpFeature::read( esm_InStream& inA ):\ntemplate %i "
            "at %i leaves the patch",
            k, offset);
      }
    }
  });
}

float vpf_GlpFeature::activity(const uint8_t* patch, int32_t imageWidth, float, float) const {
  const auto n = static_cast<uint32_t>(widthE * heightE);
  float sum = 0;
  for (int32_t k = 0; k < idxArrE.size(); ++k) {
    const uint8_t* model = ptcArrE.data() + k * n;
    // The template's offset counts patch pixels; the patch's rows lie `imageWidth` apart.
    const int32_t stride = std::max(patchWidthE, 1);
    const uint8_t* window = patch + int64_t{idxArrE[k] / stride} * imageWidth + idxArrE[k] % stride;
    uint32_t st = 0, sq = 0, stt = 0, sqq = 0, stq = 0;
    for (int32_t y = 0; y < heightE; ++y) {
      for (int32_t x = 0; x < widthE; ++x) {
        const uint32_t t = model[y * widthE + x];
        const uint32_t q = window[int64_t{y} * imageWidth + x];
        st += t;
        sq += q;
        stt += t * t;
        sqq += q * q;
        stq += t * q;
      }
    }
    const uint32_t vt = n * stt - st * st;
    const uint32_t vq = n * sqq - sq * sq;
    // The two variances are multiplied as floats in double: their 32-bit product would wrap for
    // any template of real contrast and give a meaningless correlation.
    const double root = std::sqrt(double{static_cast<float>(vq)} * static_cast<float>(vt));
    const float correlation =
        root > 0
            ? static_cast<float>((static_cast<float>(n * stq) - static_cast<float>(st * sq)) / root)
            : 0.0f;
    sum += actArrE[k * tblSizeE + vpf_tableBin(correlation * facArrE[k] - thrArrE[k], tblSizeE)];
  }
  return sum;
}

}  // namespace pictor
