// The interface record dictionary: every position against a transcription of the record
// table, the listed key and reference items, stepping by position, name searches, and the
// highest load-case number of a database.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "interface_files/record_dictionary.hpp"
#include "model_db.hpp"

namespace kelvo::interface_files {
namespace {

// Position, name, category, description (nullptr: worded here, not in the table), F1, K1, K2,
// F4, F5, R; position 56 is the empty one.
struct Row {
  // Positions run from 1 without gaps and in order, because the stepping test finds the row of a
  // position at index pos - 1. A row that is moved or left out would pair every later position
  // with the wrong record.
  int pos;
  // Written without trailing blanks. A search by name hands the name back as given, while stepping
  // returns it 8 characters wide, so that comparison pads it first.
  const char* name;
  const char* category;
  // Compared character for character after padding to 50, so the wording and abbreviations here
  // have to agree exactly with the dictionary's. With nullptr only a non-blank text of the right
  // width is asked for.
  const char* description;
  // The order here is F1, K1, K2, F4, F5, R, which differs from the argument order of KTFRDI (F1,
  // F4, F5, K2, K1, R). K1 + K2 is the number of key items and R the number of reference items:
  // GSETMEMB with {1, 3, 0, 0, 1, 2} has three keys and two references.
  std::array<int, 6> attributes;
};
// Holds 192 rows, the empty position 56 among them, so 191 records carry a name. The tests check
// both numbers, and a new record means changing them together with the positions around it.
const std::vector<Row> kTable = {
    {1, "IDENT", "GENE", "Superelement - identification", {0, 0, 1, 0, 0, 0}},
    {2, "TEXT", "GENE", "Superelement - text", {0, 0, 0, 1, 1, 0}},
    {3, "DATE", "GENE", "Superelement - date", {0, 0, 0, 1, 1, 0}},
    {4, "UNITS", "GENE", "Superelement - analysis units", {0, 0, 0, 0, 0, 0}},
    {5, "TDSUPNAM", "HIER", "Superelement - name and desciption", {1, 1, 1, 1, 0, 0}},
    {6, "HIERARCH", "HIER", "Superelement - hierarchy definition", {0, 1, 1, 0, 0, 3}},
    {7, "HSUPTRAN", "HIER", "Superelement - transformations", {0, 1, 0, 0, 0, 0}},
    {8, "HSUPSTAT", "HIER", "Superelement - transformations", {0, 1, 0, 0, 0, 0}},
    {9, "TDMATER", "MODL", "Material - name and desciption", {1, 1, 1, 1, 0, 0}},
    {10, "MISOSEL", "MODL", "Material - linear elastic, isotropic", {0, 0, 1, 0, 0, 0}},
    {11, "MISOPL", "MODL", "Material - Non-linear elastic,isotropic", {0, 0, 1, 0, 0, 0}},
    {12, "MISOHL", "MODL", "Linear heat conduction,isotropic", {0, 0, 1, 0, 0, 0}},
    {13, "MISOHNL", "MODL", "Non-linear heat conduction,isotropic", {0, 0, 1, 0, 0, 0}},
    {14, "MISOEML", "MODL", "Linear electromagnetic field problem,iso.", {0, 0, 1, 0, 0, 0}},
    {15, "MISOAL", "MODL", "Linear acoustic field problem, isotropic", {0, 0, 1, 0, 0, 0}},
    {16, "MORSMEL", "MODL", "Linear elastic,anisotropic, thin shell", {0, 0, 1, 0, 0, 0}},
    {17, "MORSSEL", "MODL", "Linear elastic, anisotropic, thick shell", {0, 0, 1, 0, 0, 0}},
    {18, "MORSSOL", "MODL", "Linear elastic, anisotropic, solid", {0, 0, 1, 0, 0, 0}},
    {19, "MAXSPR", "MODL", "Spring constant - axial spring", {0, 0, 1, 0, 0, 0}},
    {20, "MAXDMP", "MODL", "Damping constant - axial damper", {0, 0, 1, 0, 0, 0}},
    {21, "MGSPRNG", "MODL", "Spring matrix - spring to ground", {0, 0, 1, 0, 0, 0}},
    {22, "MGDAMP", "MODL", "Damping matrix - damper to ground", {0, 0, 1, 0, 0, 0}},
    {23, "MSHGLSP", "MODL", "Spring matrix - between nodes", {0, 0, 1, 0, 0, 0}},
    {24, "MGLMASS", "MODL", "Mass matrix - between nodes", {0, 0, 1, 0, 0, 0}},
    {25, "MGLDAMP", "MODL", "Damping matrix - between nodes", {0, 0, 1, 0, 0, 0}},
    {26, "MGMASS", "MODL", "Mass matrix - on node", {0, 0, 1, 0, 0, 0}},
    {27, "MISTEL", "MODL", "Temperature dep. linear elastic, iso.", {0, 0, 1, 0, 0, 0}},
    {28, "MTENONL", "MODL", "General material with temperature dep.", {0, 0, 1, 0, 0, 0}},
    {29, "TDSECT", "MODL", "Section - name and desciption", {1, 1, 1, 1, 0, 0}},
    {30, "GELTH", "MODL", "Thickness of 2-d elements", {0, 1, 0, 0, 0, 0}},
    {31, "GBEAMG", "MODL", "Section - general beam", {0, 0, 1, 0, 0, 0}},
    {32, "GIORH", "MODL", "Section - type I OR H", {0, 0, 1, 0, 0, 0}},
    {33, "GUSYI", "MODL", "Section - type Unsymmetrical I beam", {0, 0, 1, 0, 0, 0}},
    {34, "GCHAN", "MODL", "Section - type Channel", {0, 0, 1, 0, 0, 0}},
    {35, "GBOX", "MODL", "Section - type Box", {0, 0, 1, 0, 0, 0}},
    {36, "GPIPE", "MODL", "Section - type Pipe", {0, 0, 1, 0, 0, 0}},
    {37, "GBARM", "MODL", "Section - type Massive bar", {0, 0, 1, 0, 0, 0}},
    {38, "GTONP", "MODL", "Section - type T on plate", {0, 0, 1, 0, 0, 0}},
    {39, "GDOBO", "MODL", "Section - type Double Bottom", {0, 0, 1, 0, 0, 0}},
    {40, "GLSEC", "MODL", "Section - type L", {0, 0, 1, 0, 0, 0}},
    {41, "GIORHR", "MODL", "Section - type I OR H with inside curv.", {0, 0, 1, 0, 0, 0}},
    {42, "GCHANR", "MODL", "Section - type Channel with in curv.", {0, 0, 1, 0, 0, 0}},
    {43, "GLSECR", "MODL", "Section - type L with inside curv.", {0, 0, 1, 0, 0, 0}},
    {44, "GPGDOW", "MODL", "Section - double web plate girder", {0, 0, 1, 0, 0, 0}},
    {45, "GPGBOX", "MODL", "Section - boxed plate girder", {0, 0, 1, 0, 0, 0}},
    {46, "TSLAYER", "MODL", "Layer - name and desciption", {1, 1, 1, 1, 0, 0}},
    {47, "GSLAYER", "MODL", "Layered Section.", {0, 0, 1, 0, 0, 0}},
    {48, "GSLPLATE", "MODL", "Layered Section Plate.", {0, 0, 1, 0, 0, 0}},
    {49, "GSLSTIFF", "MODL", "Layered Section Stiffener.", {0, 0, 1, 0, 0, 0}},
    {50, "GSEPSPEC", "MODL", "Layered Section Stiffener Separation.", {0, 0, 1, 0, 0, 0}},
    {51, "GECC", "MODL", "Layer eccentricity.", {0, 0, 1, 0, 0, 0}},
    {52, "TDSCONC", "MODL", "Strucure Concept - name and descr.", {1, 1, 1, 1, 0, 0}},
    {53, "SCONCEPT", "MODL", "Strucure Concept - Definition", {1, 0, 1, 0, 0, 0}},
    {54, "SCONMESH", "MODL", "Strucure Concept - FE representation", {1, 0, 1, 0, 0, 0}},
    {55, "SCONPLIS", "MODL", "Strucure Concept - Property list", {1, 0, 1, 0, 0, 0}},
    {56, "", "", "", {0, 0, 0, 0, 0, 0}},
    {57, "SPROSELE", "MODL", "Strucure Concept - Property selctor", {1, 0, 1, 0, 0, 0}},
    {58, "SPROSECT", "MODL", "Strucure Concept - Section Property", {1, 0, 1, 0, 0, 0}},
    {59, "SPROMATR", "MODL", "Strucure Concept - Material Property", {1, 0, 1, 0, 0, 0}},
    {60, "SPROSEGM", "MODL", "Strucure Concept - Segment Property", {1, 0, 1, 0, 0, 0}},
    {61, "SPROHYDR", "MODL", nullptr, {1, 0, 1, 0, 0, 0}},
    {62, "SPROCODE", "MODL", "Strucure Concept - Code check Property", {1, 0, 1, 0, 0, 0}},
    {63, "SPROORIE", "MODL", "Strucure Concept - Orientation Property", {1, 0, 1, 0, 0, 0}},
    {64, "SPROECCE", "MODL", "Strucure Concept - Eccentricity Property", {1, 0, 1, 0, 0, 0}},
    {65, "SPROPILE", "MODL", "Strucure Concept - Pile Property", {1, 0, 1, 0, 0, 0}},
    {66, "SPROSOIL", "MODL", "Strucure Concept - Soil Property", {1, 0, 1, 0, 0, 0}},
    {67, "BNTRCOS", "MODL", "Transformation matrix", {0, 1, 0, 0, 0, 0}},
    {68, "GUNIVEC", "MODL", "Local beam element coordinate system", {0, 1, 0, 0, 0, 0}},
    {69, "GECCEN", "MODL", "Eccentricity", {0, 1, 0, 0, 0, 0}},
    {70, "GELINT", "MODL", "Integration point distribution", {0, 1, 0, 0, 0, 0}},
    {71, "BELFIX", "MODL", "Flexible joint/hinge", {0, 1, 0, 0, 0, 0}},
    {72, "MTEMP", "MODL", "Scaling curve for temperature variation", {0, 1, 0, 0, 0, 0}},
    {73, "TDNODE", "MODL", "Node - name and desciption", {1, 1, 1, 1, 0, 0}},
    {74, "GNODE", "MODL", "Node - identification", {0, 1, 1, 0, 0, 0}},
    {75, "GCOORD", "MODL", "Node - coordinates", {0, 1, 0, 0, 0, 0}},
    {76, "BNBCD", "MODL", "Node - boundary condition", {0, 1, 0, 0, 0, 0}},
    {77, "BNIEQ", "MODL", "Node - contact condition", {0, 0, 1, 0, 0, 1}},
    {78, "BLDEP", "MODL", "Node - linear depencency", {0, 0, 1, 0, 0, 1}},
    {79, "BQDP", "MODL", "Node - quadratic depencency", {0, 1, 0, 0, 0, 1}},
    {80, "BNDOF", "MODL", "Node - transformation reference", {0, 1, 0, 0, 0, 1}},
    {81, "BNMASS", "MODL", "Node - mass", {0, 1, 0, 0, 0, 0}},
    {82, "TDELEM", "MODL", "Element - name and desciption", {1, 1, 1, 1, 0, 0}},
    {83, "GELMNT1", "MODL", "Element - identification", {0, 1, 1, 0, 0, 1}},
    {84, "GELMNT2", "MODL", "Superelement - connection", {0, 1, 1, 0, 0, 1}},
    {85, "GELREF1", "MODL", "Element - references", {0, 1, 0, 0, 0, 5}},
    {86, "MTRSOL", "MODL", "Local trans. of the axis of anisotropy", {0, 1, 0, 0, 0, 0}},
    {87, "MTRMEL", "MODL", "Local trans. of the axis of anisotropy", {0, 1, 0, 0, 0, 0}},
    {88, "MTRSEL", "MODL", "Local trans. of the axis of anisotropy", {0, 1, 0, 0, 0, 0}},
    {89, "BEMASS1", "MODL", nullptr, {0, 1, 0, 0, 0, 0}},
    {90, "BEDRAG1", "MODL", nullptr, {0, 1, 0, 0, 0, 0}},
    {91, "TDSETNAM", "MODL", "Set - name and desciption", {1, 1, 1, 1, 0, 0}},
    {92, "GSETMEMB", "MODL", "Set - list of members", {1, 3, 0, 0, 1, 2}},
    {93, "TDLOAD", "LOAD", "Loadcase - name and desciption", {1, 1, 1, 1, 0, 0}},
    {94, "BGRAV", "LOAD", "Gravity load", {0, 1, 0, 0, 1, 0}},
    {95, "BNLOAD", "LOAD", "Load - node force", {0, 2, 0, 0, 1, 0}},
    {96, "BNDISPL", "LOAD", "Prescribed displacement", {0, 2, 0, 0, 1, 0}},
    {97, "BRIGAC", "LOAD", "Rigid Body Acceleration", {0, 1, 0, 0, 0, 0}},
    {98, "BRIGVE", "LOAD", "Rigid Body Velocity", {0, 1, 0, 0, 0, 0}},
    {99, "BRIGDI", "LOAD", "Rigid Body Displacement", {0, 1, 0, 0, 0, 0}},
    {100, "BNTEMP", "LOAD", "Temperature load", {0, 2, 0, 0, 1, 0}},
    {101, "BNACCLO", "LOAD", "Nodal acceleration", {0, 2, 0, 0, 1, 0}},
    {102, "BNWALO", "LOAD", "Wave loads in node (obsolete)", {0, 2, 0, 0, 0, 0}},
    {103, "BNLOAX", "LOAD", "Axisymmetric load", {0, 2, 0, 0, 1, 0}},
    {104, "BEUSLO", "LOAD", "Surface load", {0, 2, 0, 0, 1, 0}},
    {105, "BEUVLO", "LOAD", "Volume load", {0, 2, 0, 0, 1, 0}},
    {106, "BELLO2", "LOAD", "Line load shell", {0, 2, 0, 0, 1, 0}},
    {107, "BELOAD1", "LOAD", "Line load beam", {0, 2, 0, 0, 1, 0}},
    {108, "BEWALO1", "LOAD", "Wave load beam (obsolete)", {0, 2, 0, 0, 0, 0}},
    {109, "BELLAX", "LOAD", "Axisymmetric load", {0, 2, 0, 0, 0, 0}},
    {110, "BEISTE", "LOAD", "Initial temperature load", {0, 2, 0, 0, 1, 0}},
    {111, "BSELL", "LOAD", "Subelement load connection", {0, 2, 0, 0, 0, 1}},
    {112, "BNINCO", "LOAD", "Initial displacement or velocity", {0, 2, 0, 0, 0, 0}},
    {113, "TDRESREF", "RESU", "Result case name and description", {1, 1, 1, 1, 0, 0}},
    {114, "RDRESREF", "RESU", "External result case reference data", {0, 1, 1, 0, 0, 0}},
    {115, "RDRESCMB", "RESU", "Combination of basic results", {0, 1, 0, 0, 0, 1}},
    {116, "RBLODCMB", "RESU", "Combination of first level loads", {0, 1, 0, 0, 0, 1}},
    {117, "RDMLFACT", "RESU", "Modal load factors", {0, 1, 0, 0, 0, 1}},
    {118, "RDNODRES", "RESU", "Nodal results record description", {1, 1, 0, 0, 0, 0}},
    {119, "RDNODREA", "RESU", "Nodal reaction force components", {1, 1, 0, 0, 0, 0}},
    {120, "RDNODBOC", "RESU", "Nodal boundary conditions", {1, 1, 0, 0, 0, 0}},
    {121, "RDSTRESS", "RESU", "Element stress component definition", {1, 1, 0, 0, 0, 0}},
    {122, "RDSTRAIN", "RESU", "Element strain component description", {1, 1, 0, 0, 0, 0}},
    {123, "RDFORCES", "RESU", "Element force component record descript.", {1, 1, 0, 0, 0, 0}},
    {124, "RDELNFOR", "RESU", "Element nodal force vectors description", {1, 1, 0, 0, 0, 0}},
    {125, "RDPOINTS", "RESU", "Element result point definition", {0, 2, 0, 0, 0, 1}},
    {126, "RDIELCOR", "RESU", "Internal element coordinates", {0, 1, 0, 0, 0, 0}},
    {127, "RSUPTRAN", "RESU", "1st level superelement transformation", {0, 1, 0, 0, 0, 0}},
    {128, "RVNODDIS", "RESU", "Nodal displacements", {0, 2, 0, 0, 0, 1}},
    {129, "RVNODVEL", "RESU", "Nodal velocities", {0, 2, 0, 0, 0, 1}},
    {130, "RVNODACC", "RESU", "Nodal accelerations", {0, 2, 0, 0, 0, 1}},
    {131, "RVNODREA", "RESU", "Nodal reaction forces and moments", {0, 2, 0, 0, 0, 2}},
    {132, "RVSTRESS", "RESU", "Element stress results", {0, 2, 0, 0, 0, 2}},
    {133, "RVSTRAIN", "RESU", "Element strain results", {0, 2, 0, 0, 0, 2}},
    {134, "RVFORCES", "RESU", "Element force results", {0, 2, 0, 0, 0, 2}},
    {135, "RVELNFOR", "RESU", "Element nodal force vectors", {0, 2, 0, 0, 0, 2}},
    {136, "RVFATDAM", "RESU", "Fatigue damage results", {0, 2, 0, 0, 0, 0}},
    {137, "TDSERIES", "SERI", "Results series - name and description", {1, 1, 1, 1, 0, 0}},
    {138, "RSUMLOAD", "RESU", "Sum of loads and moments", {0, 1, 0, 0, 0, 1}},
    {139, "RSUMREAC", "RESU", "Sum of Reaction forces and moments", {0, 1, 0, 0, 0, 1}},
    {140, "RSUMMASS", "RESU", "Sum of Masses", {0, 0, 0, 0, 0, 0}},
    {141, "RDSERIES", "SERI", "Results series definition", {1, 1, 0, 0, 0, 5}},
    {142, "RVORDINA", "SERI", "Results series ordinate values", {1, 2, 0, 0, 0, 0}},
    {143, "RVABSCIS", "SERI", "Results series abscissa values", {1, 2, 0, 0, 0, 0}},
    {144, "W1EXFORC", "WHYD", "First order excitation force", {1, 2, 0, 0, 0, 0}},
    {145, "W1MOTION", "WHYD", "Rigid body motion", {1, 2, 0, 0, 0, 0}},
    {146, "W1VELOCI", "WHYD", "Rigid body velocity", {1, 2, 0, 0, 0, 0}},
    {147, "W1ACCELE", "WHYD", "Rigid body acceleration", {1, 2, 0, 0, 0, 0}},
    {148, "W1SFORCE", "WHYD", "First order sectional force", {1, 3, 0, 0, 0, 0}},
    {149, "W2EXFDIF", "WHYD", "Second order excitation force at diff. frequencies", {1, 2, 0, 0, 0, 0}},
    {150, "W2EXFSUM", "WHYD", "Second order excitation force at sum frequencies", {1, 2, 0, 0, 0, 0}},
    {151, "W2FLUDIF", "WHYD", "Second order fluid kinematics at diff. frequencies", {1, 2, 0, 0, 0, 0}},
    {152, "W2FLUSUM", "WHYD", "Second order fluid kinematics at sum frequencies", {1, 2, 0, 0, 0, 0}},
    {153, "W2HDRIFT", "WHYD", "Second order horizontal mean drift force", {1, 2, 0, 0, 0, 0}},
    {154, "W2MDRIFT", "WHYD", "Second order mean drift force", {1, 2, 0, 0, 0, 0}},
    {155, "WBODY", "WHYD", "Body definition", {1, 1, 0, 0, 0, 0}},
    {156, "WDRESREF", "WHYD", "External result case reference data", {1, 1, 0, 0, 0, 0}},
    {157, "WFKPOINT", "WHYD", "Fluid kinematics reference point definition", {1, 1, 0, 0, 0, 0}},
    {158, "WFLUIDKN", "WHYD", "First order fluid kinematics", {1, 2, 0, 0, 0, 0}},
    {159, "WGLOBDEF", "WHYD", "Global analysis data", {1, 0, 0, 0, 0, 0}},
    {160, "WGRESPON", "WHYD", "General responses", {1, 3, 0, 0, 0, 0}},
    {161, "WSECTION", "WHYD", "Section definition", {1, 2, 0, 0, 0, 0}},
    {162, "TDBODNAM", "WHYD", "Body name definitions", {1, 1, 1, 1, 0, 0}},
    {163, "TDRSPNAM", "WHYD", "Response name definitions", {1, 1, 1, 1, 0, 0}},
    {164, "TDSCATTE", "WHYD", "Scatter name definitions", {1, 1, 1, 1, 0, 0}},
    {165, "WBODCON", "WHYD", "Body and condition reference data", {1, 1, 0, 0, 0, 1}},
    {166, "WSCATTER", "WHYD", "Scatter diagram", {1, 2, 0, 0, 0, 1}},
    {167, "W1MATRIX", "WHYD", nullptr, {1, 1, 0, 0, 0, 2}},
    {168, "W1PANPRE", "WHYD", nullptr, {1, 3, 0, 0, 0, 1}},
    {169, "W1PANEL", "WHYD", nullptr, {1, 2, 0, 0, 0, 1}},
    {170, "AMATRIX", "MELE", "Matrix control Data for Stiffness, Mass, ...", {1, 0, 1, 0, 0, 1}},
    {171, "AMDACCL", "MELE", "Vector Data for Matrix Element Acceleration Vector", {1, 3, 0, 0, 0, 0}},
    {172, "AMDDAMP", "MELE", "Matrix Data for Matrix Element Damping Matrix", {1, 3, 0, 0, 0, 0}},
    {173, "AMDDISP", "MELE", "Vector Data for Matrix Element Displacement Vector", {1, 3, 0, 0, 0, 0}},
    {174, "AMDFREQ", "MELE", "Frequency Definition for AMATRIX Records", {1, 1, 0, 0, 0, 0}},
    {175, "AMDLOAD", "MELE", "Vector Data for Matrix Element Load Vector", {1, 3, 0, 0, 0, 0}},
    {176, "AMDMASS", "MELE", "Matrix Data for Matrix Element Mass Matrix", {1, 3, 0, 0, 0, 0}},
    {177, "AMDSTIFF", "MELE", "Matrix Data for Matrix Element Stiffness Matrix", {1, 3, 0, 0, 0, 0}},
    {178, "AMDVELO", "MELE", "Vector Data for Matrix Element Velocity Vector", {1, 3, 0, 0, 0, 0}},
    {179, "W2MOTDIF", "WHYD", "Second order rigid body mot. at diff. frequencies", {1, 2, 0, 0, 0, 0}},
    {180, "W2MOTSUM", "WHYD", "Second order rigid body motion at sum frequencies", {1, 2, 0, 0, 0, 0}},
    {181, "TSOILPRF", "SOIL", "Soil layers - soil profile name", {0, 0, 0, 0, 0, 0}},
    {182, "RDSOILDI", "SOIL", "Soil layers - pile diameter data", {0, 0, 0, 0, 0, 0}},
    {183, "RVSOILAY", "SOIL", "Soil layers - soil layer main data", {0, 0, 0, 0, 0, 0}},
    {184, "RDSOIPRF", "SOIL", "Soil layers - soil profile main data", {0, 0, 0, 0, 0, 0}},
    {185, "RVSOILPY", "SOIL", "Soil layers - P-Y curve data", {0, 0, 0, 0, 0, 0}},
    {186, "RVSOILQZ", "SOIL", "Soil layers - Q-Z curve data", {0, 0, 0, 0, 0, 0}},
    {187, "RVSOILTZ", "SOIL", "Soil layers - T-Z curve data", {0, 0, 0, 0, 0, 0}},
    {188, "RVSOILBM", "SOIL", "Soil layers - BM curve data", {0, 0, 0, 0, 0, 0}},
    {189, "RVSOILDM", "SOIL", "Soil layers - DM curve data", {0, 0, 0, 0, 0, 0}},
    {190, "RVSOILBS", "SOIL", "Soil layers - BS curve data", {0, 0, 0, 0, 0, 0}},
    {191, "RDSOIDSP", "SOIL", "Soil layers - displacement data", {0, 0, 0, 0, 0, 0}},
    {192, "IEND", "GENE", "Superelement - end of file", {0, 0, 0, 0, 0, 0}},
};

using Item = std::tuple<std::string, int, int>;
// Expected items of one record, each a kind, a word number and a code. The lists are compared
// whole and in order, so an empty list states that the record has no such items, and a {"", 0, 0}
// entry states that an item is counted but blank.
struct ListedItems {
  const char* name;
  std::vector<Item> keys, refs;
};
// The key and reference items the table lists for its telling rows (a blank kind: an empty
// item).
const std::vector<ListedItems> kItems = {
    {"IDENT", {{"SUPE", 3, 2}}, {}},
    {"TEXT", {}, {}},
    {"DATE", {}, {}},
    {"TDSUPNAM", {{"HIER", 2, 1}, {"NAME", 5, 2}}, {}},
    {"HIERARCH", {{"HIER", 2, 1}, {"SUPE", 3, 2}}, {{"HTRN", 6, 1}, {"HIER", 7, 1}, {"HIER", -1, 1}}},
    {"HSUPTRAN", {{"HTRN", 2, 1}}, {}},
    {"HSUPSTAT", {{"HTRN", 2, 1}}, {}},
    {"BNTRCOS", {{"TRAN", 2, 1}}, {}},
    {"GUNIVEC", {{"TRAN", 2, 1}}, {}},
    {"GNODE", {{"NODE", 3, 1}, {"NODE", 2, 2}}, {}},
    {"GCOORD", {{"NODE", 2, 1}}, {}},
    {"GELMNT1", {{"ELEM", 3, 1}, {"ELEM", 2, 2}}, {{"NODE", -1, 1}}},
    {"GELMNT2", {{"ELEM", 2, 1}, {"", 0, 0}}, {{"NODE", -1, 1}}},
    {"GELREF1", {{"ELEM", 2, 1}}, {{"MATE", 3, 2}, {"SECT", -1, 3}, {"TRAN", -1, 3}, {"ECCE", -1, 1}, {"FIXA", -1, 1}}},
    {"GSETMEMB", {{"GSET", 2, 1}, {"GSET", 3, 1}, {"GSET", 4, 1}}, {{"NODE", -1, 1}, {"ELEM", -1, 1}}},
    {"TDLOAD", {{"LOAD", 2, 1}, {"NAME", 5, 2}}, {}},
    {"BNLOAD", {{"LOAD", 2, 1}, {"NODE", 6, 1}}, {}},
    {"BELOAD1", {{"LOAD", 2, 1}, {"ELEM", 6, 1}}, {}},
    {"BSELL", {{"LOAD", 2, 1}, {"ELEM", 3, 1}}, {{"LOAD", -1, 1}}},
    {"RDRESREF", {{"IRES", 2, 1}, {"ERES", -1, 2}}, {}},
    {"RSUPTRAN", {{"RTRN", 2, 1}}, {}},
    {"RVNODDIS", {{"IRES", 2, 1}, {"NODE", 3, 1}}, {{"CDVA", 4, 1}}},
    {"RVSTRESS", {{"IRES", 2, 1}, {"ELEM", 3, 1}}, {{"IRPA", 4, 1}, {"CSTR", 5, 1}}},
    {"RDSERIES", {{"ISER", 2, 1}}, {{"IRES", 3, 1}, {"ELEM", -1, 1}, {"NODE", -1, 1}, {"IABS", -1, 1}, {"IORD", -1, 1}}},
    {"W1MOTION", {{"BCON", 2, 1}, {"WRES", 3, 1}}, {}},
    {"W1SFORCE", {{"BCON", 2, 1}, {"WSEC", 3, 1}, {"WRES", 4, 1}}, {}},
    {"W2HDRIFT", {{"BCON", 2, 1}, {"WRES", 3, 1}}, {}},
    {"WBODY", {{"BCON", 2, 1}}, {}},
    {"WDRESREF", {{"WRES", 2, 1}}, {}},
    {"WFLUIDKN", {{"WRES", 2, 1}, {"FKPN", 3, 1}}, {}},
    {"WGLOBDEF", {}, {}},
    {"TDBODNAM", {{"BODY", 2, 2}, {"", 0, 0}}, {}},
    {"WBODCON", {{"BCON", 2, 1}}, {{"BODY", 3, 2}}},
    {"WSCATTER", {{"SCAT", 2, 2}, {"NDEX", 3, 1}}, {{"WRES", 4, 1}}},
    {"W1MATRIX", {{"WMAT", 2, 1}}, {{"BCON", 3, 1}, {"CBCO", 4, 1}}},
    {"W1PANPRE", {{"BCON", 2, 1}, {"WRES", 3, 1}, {"WSEC", 4, 1}}, {{"", 0, 0}}},
    {"W1PANEL", {{"BCON", 2, 1}, {"WSEC", 3, 1}}, {{"", 0, 0}}},
    {"AMATRIX", {{"MATE", 2, 2}}, {{"MATR", 10, 1}}},
};

// One KTFRDI answer with its outputs.
struct Answer {
  // Starts at a value that no test expects, so a call that leaves the status unset cannot pass for
  // success.
  int status = -99;
  // The description goes in 50 blanks long because KTFRDI fills the string to the length it
  // arrives with. An empty string here would leave no room for the text.
  std::string name, category, description = std::string(50, ' ');
  // The -9 marks a value that was not set, as every expected attribute is zero or more. If the
  // counts stay at -9, the loops of keys() and refs() do not run and give empty lists, so an empty
  // list alone does not prove that a record was found.
  int f1 = -9, f4 = -9, f5 = -9, k2 = -9, k1 = -9, r = -9;
  // Three slots cover the largest K1 + K2 in the table, as in W1SFORCE with three keys, and the
  // five reference slots further down cover the largest R, as in GELREF1 and RDSERIES. A record
  // with more items would need wider arrays here and in the call.
  std::array<std::string, 3> kkind;
  std::array<int, 3> kword{}, kcode{};
  std::array<std::string, 5> rkind;
  std::array<int, 5> rword{}, rcode{};
  // Joins the three parallel key arrays into items that can be compared in one step. For TDLOAD,
  // K1 = 1 and K2 = 1 give two items: LOAD at word 2 with code 1, and NAME at word 5 with code 2.
  std::vector<Item> keys() const {
    std::vector<Item> v;
    // Only the first K1 + K2 slots are read, so whatever lies in the slots behind them does not
    // affect a comparison. Trimming turns a blank kind into "", the form used in the expected
    // lists.
    for (int k = 0; k < k1 + k2; ++k) v.emplace_back(trim(kkind[k]), kword[k], kcode[k]);
    return v;
  }
  // Does the same for the reference arrays, whose count is R alone.
  std::vector<Item> refs() const {
    std::vector<Item> v;
    for (int k = 0; k < r; ++k) v.emplace_back(trim(rkind[k]), rword[k], rcode[k]);
    return v;
  }
  // Removes trailing blanks only. Leading and inner blanks stay, and a string of nothing but
  // blanks becomes empty, which lets a test ask whether a description has any text.
  static std::string trim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
};

// Makes one KTFRDI call on a fresh Answer. Option 0 searches by name, 1 starts at the first
// position and 2 moves to the next one. The outputs are new each time, but the position counter
// lives in the global record_dictionary, so the order of calls within a test matters.
Answer ask(int option, const std::string& name = "") {
  Answer a;
  a.name = name;
  // The name is both input and output: stepping overwrites it with the record's name. K2 stands
  // before K1 in the argument list, and since both are plain int, swapping them would compile
  // without complaint.
  KTFRDI(option, a.name, a.category, a.description, a.f1, a.f4, a.f5, a.k2, a.k1, a.r, a.kkind, a.kword, a.kcode,
         a.rkind, a.rword, a.rcode, a.status);
  return a;
}

// Brings an expected text to a fixed width of n, as in pad("IEND", 8), which adds four blanks. A
// text longer than n is cut, since resize works in both directions.
std::string pad(const std::string& s, std::size_t n) {
  std::string p = s;
  p.resize(n, ' ');
  return p;
}

// Gives each test a dictionary in its starting state. The counter and last_answer are global, so
// without the reset a test would depend on the tests run before it.
class RecordDictionary : public ::testing::Test {
 protected:
  void SetUp() override { record_dictionary = {}; }
};

// Reaches each named record by search alone, independent of the counter that the stepping test
// relies on.
TEST_F(RecordDictionary, EveryPositionByNameMatchesTheTable) {
  // Guards the loop below: rows dropped from the table would otherwise go unnoticed, since only
  // the rows present are looked up.
  ASSERT_EQ(kTable.size(), 192U);
  for (const Row& row : kTable) {
    // The empty position has no name to search for, so the stepping test covers it instead.
    if (row.name[0] == '\0') continue;
    SCOPED_TRACE(row.name);
    const Answer a = ask(0, row.name);
    // Stops at the first record that is not found, because the remaining outputs mean nothing
    // without a successful search.
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.name, row.name) << "a search by name leaves the name as given";
    EXPECT_EQ(a.category, row.category);
    if (row.description != nullptr) {
      // Both sides are 50 wide: the expected text is padded here and the answer has the length set
      // in Answer. A missing blank fill in the dictionary would therefore fail too.
      EXPECT_EQ(a.description, pad(row.description, 50));
    } else {
      // The wording is left open for these rows, but the text must not be blank and must still
      // fill the caller's 50 characters.
      EXPECT_NE(Answer::trim(a.description), "");
      EXPECT_EQ(a.description.size(), 50U);
    }
    // Rearranges the outputs into the order of Row::attributes. The inner parentheses keep the
    // commas of the braced list from splitting the macro's arguments.
    EXPECT_EQ((std::array<int, 6>{a.f1, a.k1, a.k2, a.f4, a.f5, a.r}), row.attributes);
    // Ties the name to its place in the table, since the answer itself does not carry the
    // position. For GNODE this must be 74.
    EXPECT_EQ(record_dictionary.last_answer, row.pos);
  }
}

// The attribute test checks only how many items a record has; this one checks the kinds, words and
// codes themselves for selected records.
TEST_F(RecordDictionary, ListedKeyAndReferenceItems) {
  for (const ListedItems& li : kItems) {
    SCOPED_TRACE(li.name);
    const Answer a = ask(0, li.name);
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.keys(), li.keys);
    EXPECT_EQ(a.refs(), li.refs);
  }
  // the load records not listed: LOAD at word 2, then NODE or ELEM at word 6 or 3
  const std::vector<std::pair<std::string, std::vector<Item>>> loads = {
      {"BGRAV", {{"LOAD", 2, 1}}},
      {"BNDISPL", {{"LOAD", 2, 1}, {"NODE", 6, 1}}},
      {"BEISTE", {{"LOAD", 2, 1}, {"ELEM", 6, 1}}},
      {"BNWALO", {{"LOAD", 2, 1}, {"NODE", 3, 1}}},
      {"BEWALO1", {{"LOAD", 2, 1}, {"ELEM", 3, 1}}},
      {"BRIGDI", {{"LOAD", 2, 1}}},
  };
  // The status is not checked, but each expected list holds at least the LOAD item, so an answer
  // without keys still fails. The name is printed because no trace is set in this loop.
  for (const auto& [name, keys] : loads) EXPECT_EQ(ask(0, name).keys(), keys) << name;
  // the identification record in full
  const Answer id = ask(0, "IDENT");
  EXPECT_EQ(id.category, "GENE");
  EXPECT_EQ(Answer::trim(id.description), "Superelement - identification");
  EXPECT_EQ(id.k2, 1);
  EXPECT_EQ(id.keys(), (std::vector<Item>{{"SUPE", 3, 2}}));
  // Reads the global after the lookup of IDENT, so no other search may come between the two. IDENT
  // stands at position 1.
  EXPECT_EQ(record_dictionary.last_answer, 1);
}

// Walks the whole table by the counter and then past its end. Three outcomes have to be told
// apart: a negative status for an empty position, 0 for an ordinary record and 1 for the last one.
TEST_F(RecordDictionary, SteppingByPosition) {
  std::vector<int> empty_at;
  int answers = 0, pos = 0;
  // Option 1 puts the counter at position 1, so the answer in hand already belongs to pos = 1 when
  // the loop starts.
  Answer a = ask(1);
  // The bound of 200 only ends the loop if status 1 never comes. Normally the break at IEND ends
  // it, with pos still at 192 for the check after the loop.
  for (pos = 1; pos <= 200; ++pos) {
    if (a.status == -3) {
      // Collects the gaps instead of failing on them, so that the check below shows every empty
      // position at once.
      empty_at.push_back(pos);
      EXPECT_EQ(a.name, "????????");
    } else {
      ASSERT_GE(a.status, 0);
      ++answers;
      const Row& row = kTable[static_cast<std::size_t>(pos - 1)];
      // Stepping returns names 8 characters wide, unlike the search, which leaves the name as
      // given: position 1 gives IDENT followed by three blanks.
      EXPECT_EQ(a.name, pad(row.name, 8)) << pos;
      EXPECT_EQ(a.category, row.category) << pos;
      // Leaves before the next step is taken, so the counter stays on 192 and the steps after the
      // loop begin at 193.
      if (a.status == 1) break;
    }
    // Advances the counter by one in step with pos. It must run for empty positions too, or the
    // two would drift apart after 56.
    a = ask(2);
  }
  EXPECT_EQ(pos, 192);
  EXPECT_EQ(a.name, "IEND    ");
  // 192 positions less the empty one. IEND is counted because the increment comes before the
  // break.
  EXPECT_EQ(answers, 191);
  EXPECT_EQ(empty_at, std::vector<int>{56});
  // IEND by name is an ordinary answer
  EXPECT_EQ(ask(0, "IEND").status, 0);
  // after IEND: 193 to 200 empty, then outside the table
  for (int p = 193; p <= 203; ++p) {
    // Goes on from the counter left at IEND; the search by name just before does not move it.
    // Replacing this with a start by option 1 would test the wrong positions.
    const Answer b = ask(2);
    EXPECT_EQ(b.name, "????????") << p;
    // Status 0 alone does not mean that a record was found: positions 201 to 203 give 0 with the
    // question-mark name. Code that steps past the end has to look at the name as well.
    EXPECT_EQ(b.status, p <= 200 ? -3 : 0) << p;
    EXPECT_EQ(b.category, "") << "nothing else is given";
  }
}

// One long sequence on a single counter, so its lines cannot be reordered or removed freely. The
// counter goes 1, 2, 3, 4 over IDENT, TEXT, DATE and UNITS, with searches placed between the
// steps.
TEST_F(RecordDictionary, SearchesOptionsAndFields) {
  // a failed name search keeps the counter: the stepping goes on
  ASSERT_EQ(ask(1).status, 0);
  // Moves the counter to 2, a known place from which the searches below must not shift it.
  ASSERT_EQ(ask(2).name, "TEXT    ");
  // An unknown name gives -4, a different status from the -3 of an empty position.
  const Answer miss = ask(0, "NOSUCH");
  EXPECT_EQ(miss.status, -4);
  EXPECT_EQ(miss.category, "");
  EXPECT_EQ(ask(0, "").status, -4);
  // Position 3 follows TEXT at 2, which shows that the failed searches in between left the counter
  // alone.
  EXPECT_EQ(ask(2).name, "DATE    ");
  // a found name search keeps it as well
  EXPECT_EQ(ask(0, "GNODE").status, 0);
  // GNODE stands at position 74. Had the search moved the counter, the next name would be GCOORD
  // rather than the one at position 4.
  EXPECT_EQ(ask(2).name, "UNITS   ");
  // trailing blanks of a name do not matter; case does
  EXPECT_EQ(ask(0, "GNODE   ").status, 0);
  // Names are matched as written, so callers have to pass them in upper case.
  EXPECT_EQ(ask(0, "gnode").status, -4);
  // negative option, and a larger option that puts the counter outside the table
  EXPECT_EQ(ask(-1).status, -1);
  // The call itself reports 0, and only the name shows that there is no record. The next two steps
  // land on 0 and 1, so it leaves the counter at -1.
  const Answer big = ask(3);
  EXPECT_EQ(big.status, 0);
  EXPECT_EQ(big.name, "????????");
  EXPECT_EQ(ask(2).name, "????????") << "counter 0";
  EXPECT_EQ(ask(2).name, "IDENT   ") << "counter 1";
  // the description takes the caller's length
  Answer a;
  // Calls KTFRDI directly from here on, since ask() always passes a 50-character description and
  // these cases need other lengths.
  a.name = "GCOORD";
  // The filler is not a blank, so any character the call fails to overwrite shows up in the
  // comparison. With 10 characters the text is cut to its first 10.
  a.description = std::string(10, '#');
  KTFRDI(0, a.name, a.category, a.description, a.f1, a.f4, a.f5, a.k2, a.k1, a.r, a.kkind, a.kword, a.kcode, a.rkind,
         a.rword, a.rcode, a.status);
  EXPECT_EQ(a.description, "Node - coo");
  // The name need not be set again, because a search leaves it as given. At 60 characters the 18
  // of the text are followed by 42 blanks, so no filler may remain.
  a.description = std::string(60, '#');
  KTFRDI(0, a.name, a.category, a.description, a.f1, a.f4, a.f5, a.k2, a.k1, a.r, a.kkind, a.kword, a.kcode, a.rkind,
         a.rword, a.rcode, a.status);
  EXPECT_EQ(a.description, pad("Node - coordinates", 60));
}

// ---- highest load-case number ----------------------------------------------------------------

class LoadCases : public testing::ModelDb {
 protected:
  // Only the most derived SetUp is run by the test framework, so the base one has to be called
  // here or the database would not be prepared. The dictionary is reset as well, as it is global
  // and keeps its state between tests.
  void SetUp() override {
    ModelDb::SetUp();
    record_dictionary = {};
  }
};

// Covers a model without any loads: the answer is 0 with status 0, not an error.
TEST_F(LoadCases, HighestLoadCaseOverTheLoadRecords) {
  using testing::rec;
  // nodes and an element: no load case
  ASSERT_EQ(put("GNODE", rec({1, 1, 6, 123456})), 0);
  ASSERT_EQ(put("GCOORD", rec({1, 0, 0, 0})), 0);
  // Has to come after the last put and before the query, which works on the database as selected
  // for reading.
  read_back();
  // Both outputs start at values other than the expected ones, so a call that sets nothing fails.
  int nlc = -1, st = -9;
  KTFNLC(nlc, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(nlc, 0);
}

// Spreads load cases over three record types, so the highest number is found only if the search
// covers more than one of them.
TEST_F(LoadCases, LoadRecordsOfSeveralTypes) {
  using testing::rec;
  // The values given to rec begin at word 2 of the record, so the load case is the first value and
  // word 6 is the fifth.
  ASSERT_EQ(put("GNODE", rec({1, 1, 6, 123456})), 0);
  // node loads in cases 1 and 3 (node at word 6), a gravity load in case 7, line loads in 2
  ASSERT_EQ(put("BNLOAD", rec({1, 0, 0, 0, 1, 6, 0, 0, 1, 0, 0})), 0);
  ASSERT_EQ(put("BNLOAD", rec({3, 0, 0, 0, 1, 6, 0, 0, 1, 0, 0})), 0);
  // Holds the highest case in a record type that has a single key, the load case, with neither
  // node nor element.
  ASSERT_EQ(put("BGRAV", rec({7, 0, 0, 0, 0, -9.81F})), 0);
  // Case 2 is stored after case 7, so returning the last case read would give 2 rather than the
  // highest.
  ASSERT_EQ(put("BELOAD1", rec({2, 0, 0, 0, 1, 0, 0, 0, 0})), 0);
  read_back();
  int nlc = -1, st = -9;
  KTFNLC(nlc, st);
  EXPECT_EQ(st, 0);
  // The cases are 1, 3, 7 and 2. The result is the highest number, not the count of cases, which
  // would be 4; numbers such as 4, 5 and 6 may be unused.
  EXPECT_EQ(nlc, 7);
}

}  // namespace
}  // namespace kelvo::interface_files
