#pragma once

class Pulse1Form;

// The design-time elements of the general-parameters page: the holder
// picGeneralHolder with the row templates lblGeneral_1, lblGeneralUnit_1,
// txtGeneral_1, cmbEditGeneral_1, cmbListGeneral_1, the options holder
// picGenOptions1 and lblIdentifier_11 (Tag "GENERAL"). Each is made once,
// looked up by its objectName first.
void AddGeneralPageDesign(Pulse1Form* form);
