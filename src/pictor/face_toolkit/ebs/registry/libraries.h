// The start-up and the creation function of every library. Both are in the library's file under
// tables/.
//
// A start-up first starts the libraries that it builds on, then registers its class table and binds
// the creators of its classes. It takes effect once and may be called from any thread. A creation
// function gives a new object with count 1, or throws for a row without a creatable class.
#pragma once

#include <cstdint>

namespace pictor {

class ebs_Object;

// The toolkit's start-up: starts every library. Nothing else registers a class, so it runs before
// the first class is looked up or read from a stream.
void ebs_initToolkit();

void ebs_initLib();
void ets_initLib();
void egr_initLib();
void ege_initLib();
void eim_initLib();
void egp_initLib();
void epi_initLib();
void est_initLib();
void enn_initLib();

// The registration steps of three start-ups alone, without the libraries below them; each takes
// effect once.
void est_registerClasses();
void enn_registerClasses();
void vfr_registerClasses();

void evc_initLib();
void egc_initLib();
void vbs_initLib();
void vfr_initLib();
void vfs_initLib();
void vfh_initLib();
void vbf_initLib();
void vpf_initLib();
void vde_initLib();
void vqc_initLib();
void vgc_initLib();
void vlf_initLib();
void vcs_initLib();
void vcf_initLib();
void vfv_initLib();
void vtr_initLib();
void vcl_initLib();
void vpt_initLib();
void vop_initLib();
void vpi_initLib();
void vcv_initLib();
void vtp_initLib();
void vmm_initLib();
void vcr_initLib();
void vin_initLib();

ebs_Object* ebs_create(uint32_t classId);
ebs_Object* ets_create(uint32_t classId);
ebs_Object* egr_create(uint32_t classId);
ebs_Object* ege_create(uint32_t classId);
ebs_Object* eim_create(uint32_t classId);
ebs_Object* egp_create(uint32_t classId);
ebs_Object* epi_create(uint32_t classId);
ebs_Object* est_create(uint32_t classId);
ebs_Object* enn_create(uint32_t classId);
ebs_Object* evc_create(uint32_t classId);
ebs_Object* egc_create(uint32_t classId);
ebs_Object* erf_create(uint32_t classId);
ebs_Object* vbs_create(uint32_t classId);
ebs_Object* vfr_create(uint32_t classId);
ebs_Object* vfs_create(uint32_t classId);
ebs_Object* vfh_create(uint32_t classId);
ebs_Object* vbf_create(uint32_t classId);
ebs_Object* vpf_create(uint32_t classId);
ebs_Object* vde_create(uint32_t classId);
ebs_Object* vqc_create(uint32_t classId);
ebs_Object* vgc_create(uint32_t classId);
ebs_Object* vlf_create(uint32_t classId);
ebs_Object* vcs_create(uint32_t classId);
ebs_Object* vcf_create(uint32_t classId);
ebs_Object* vfv_create(uint32_t classId);
ebs_Object* vtr_create(uint32_t classId);
ebs_Object* vcl_create(uint32_t classId);
ebs_Object* vpt_create(uint32_t classId);
ebs_Object* vop_create(uint32_t classId);
ebs_Object* vpi_create(uint32_t classId);
ebs_Object* vcv_create(uint32_t classId);
ebs_Object* vtp_create(uint32_t classId);
ebs_Object* vmm_create(uint32_t classId);
ebs_Object* vcr_create(uint32_t classId);
ebs_Object* vin_create(uint32_t classId);

}  // namespace pictor
