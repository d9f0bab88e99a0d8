// The interface record dictionary (RECDIC) and its inquiries KTFRDI and KTFNLC.
#include "interface_files/record_dictionary.hpp"

#include <algorithm>
#include <string_view>
#include <vector>

#include "database/records.hpp"

namespace kelvo::interface_files {

// Answers what the interface files' records look like from one constant table, and uses that table
// to find the largest load size in a database. KTFRDI reads an entry through RECDIC, by name or by
// stepping, and copies it to the caller in fixed widths. KTFNLC steps through the table the same
// way, picks the entries of category LOAD and asks the record layer for their sizes. The stepping
// position lives in record_dictionary and is shared by all callers: a pass must begin with option
// 1, and a KTFNLC call in the middle of another pass moves that pass's position.
RecordDictionaryState record_dictionary;

namespace {

// Positions 1 to 192; 193 to 200 are empty. Descriptions are kept character for character as
// the interface files' documentation spells them.
const std::array<DictEntry, RECDIC_POSITIONS> kRecdic = {{
    {"IDENT", "GENE", "Superelement - identification", {0, 0, 1, 0, 0, 0}, {{{"SUPE", 3, 2}}}, {}},
    {"TEXT", "GENE", "Superelement - text", {0, 0, 0, 1, 1, 0}, {}, {}},
    {"DATE", "GENE", "Superelement - date", {0, 0, 0, 1, 1, 0}, {}, {}},
    {"UNITS", "GENE", "Superelement - analysis units", {0, 0, 0, 0, 0, 0}, {}, {}},
    {"TDSUPNAM", "HIER", "Superelement - name and desciption", {1, 1, 1, 1, 0, 0}, {{{"HIER", 2, 1}, {"NAME", 5, 2}}}, {}},
    {"HIERARCH", "HIER", "Superelement - hierarchy definition", {0, 1, 1, 0, 0, 3}, {{{"HIER", 2, 1}, {"SUPE", 3, 2}}}, {{{"HTRN", 6, 1}, {"HIER", 7, 1}, {"HIER", -1, 1}}}},
    {"HSUPTRAN", "HIER", "Superelement - transformations", {0, 1, 0, 0, 0, 0}, {{{"HTRN", 2, 1}}}, {}},
    {"HSUPSTAT", "HIER", "Superelement - transformations", {0, 1, 0, 0, 0, 0}, {{{"HTRN", 2, 1}}}, {}},
    {"TDMATER", "MODL", "Material - name and desciption", {1, 1, 1, 1, 0, 0}, {}, {}},
    {"MISOSEL", "MODL", "Material - linear elastic, isotropic", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MISOPL", "MODL", "Material - Non-linear elastic,isotropic", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MISOHL", "MODL", "Linear heat conduction,isotropic", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MISOHNL", "MODL", "Non-linear heat conduction,isotropic", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MISOEML", "MODL", "Linear electromagnetic field problem,iso.", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MISOAL", "MODL", "Linear acoustic field problem, isotropic", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MORSMEL", "MODL", "Linear elastic,anisotropic, thin shell", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MORSSEL", "MODL", "Linear elastic, anisotropic, thick shell", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MORSSOL", "MODL", "Linear elastic, anisotropic, solid", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MAXSPR", "MODL", "Spring constant - axial spring", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MAXDMP", "MODL", "Damping constant - axial damper", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MGSPRNG", "MODL", "Spring matrix - spring to ground", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MGDAMP", "MODL", "Damping matrix - damper to ground", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MSHGLSP", "MODL", "Spring matrix - between nodes", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MGLMASS", "MODL", "Mass matrix - between nodes", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MGLDAMP", "MODL", "Damping matrix - between nodes", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MGMASS", "MODL", "Mass matrix - on node", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MISTEL", "MODL", "Temperature dep. linear elastic, iso.", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"MTENONL", "MODL", "General material with temperature dep.", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"TDSECT", "MODL", "Section - name and desciption", {1, 1, 1, 1, 0, 0}, {}, {}},
    {"GELTH", "MODL", "Thickness of 2-d elements", {0, 1, 0, 0, 0, 0}, {}, {}},
    {"GBEAMG", "MODL", "Section - general beam", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GIORH", "MODL", "Section - type I OR H", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GUSYI", "MODL", "Section - type Unsymmetrical I beam", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GCHAN", "MODL", "Section - type Channel", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GBOX", "MODL", "Section - type Box", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GPIPE", "MODL", "Section - type Pipe", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GBARM", "MODL", "Section - type Massive bar", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GTONP", "MODL", "Section - type T on plate", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GDOBO", "MODL", "Section - type Double Bottom", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GLSEC", "MODL", "Section - type L", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GIORHR", "MODL", "Section - type I OR H with inside curv.", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GCHANR", "MODL", "Section - type Channel with in curv.", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GLSECR", "MODL", "Section - type L with inside curv.", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GPGDOW", "MODL", "Section - double web plate girder", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GPGBOX", "MODL", "Section - boxed plate girder", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"TSLAYER", "MODL", "Layer - name and desciption", {1, 1, 1, 1, 0, 0}, {}, {}},
    {"GSLAYER", "MODL", "Layered Section.", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GSLPLATE", "MODL", "Layered Section Plate.", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GSLSTIFF", "MODL", "Layered Section Stiffener.", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GSEPSPEC", "MODL", "Layered Section Stiffener Separation.", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"GECC", "MODL", "Layer eccentricity.", {0, 0, 1, 0, 0, 0}, {}, {}},
    {"TDSCONC", "MODL", "Strucure Concept - name and descr.", {1, 1, 1, 1, 0, 0}, {}, {}},
    {"SCONCEPT", "MODL", "Strucure Concept - Definition", {1, 0, 1, 0, 0, 0}, {}, {}},
    {"SCONMESH", "MODL", "Strucure Concept - FE representation", {1, 0, 1, 0, 0, 0}, {}, {}},
    {"SCONPLIS", "MODL", "Strucure Concept - Property list", {1, 0, 1, 0, 0, 0}, {}, {}},
    {},  // 56: empty
    {"SPROSELE", "MODL", "Strucure Concept - Property selctor", {1, 0, 1, 0, 0, 0}, {}, {}},
    {"SPROSECT", "MODL", "Strucure Concept - Section Property", {1, 0, 1, 0, 0, 0}, {}, {}},
    {"SPROMATR", "MODL", "Strucure Concept - Material Property", {1, 0, 1, 0, 0, 0}, {}, {}},
    {"SPROSEGM", "MODL", "Strucure Concept - Segment Property", {1, 0, 1, 0, 0, 0}, {}, {}},
    {"SPROHYDR", "MODL", "Strucure Concept - Hydrodynamic Property", {1, 0, 1, 0, 0, 0}, {}, {}},
    {"SPROCODE", "MODL", "Strucure Concept - Code check Property", {1, 0, 1, 0, 0, 0}, {}, {}},
    {"SPROORIE", "MODL", "Strucure Concept - Orientation Property", {1, 0, 1, 0, 0, 0}, {}, {}},
    {"SPROECCE", "MODL", "Strucure Concept - Eccentricity Property", {1, 0, 1, 0, 0, 0}, {}, {}},
    {"SPROPILE", "MODL", "Strucure Concept - Pile Property", {1, 0, 1, 0, 0, 0}, {}, {}},
    {"SPROSOIL", "MODL", "Strucure Concept - Soil Property", {1, 0, 1, 0, 0, 0}, {}, {}},
    {"BNTRCOS", "MODL", "Transformation matrix", {0, 1, 0, 0, 0, 0}, {{{"TRAN", 2, 1}}}, {}},
    {"GUNIVEC", "MODL", "Local beam element coordinate system", {0, 1, 0, 0, 0, 0}, {{{"TRAN", 2, 1}}}, {}},
    {"GECCEN", "MODL", "Eccentricity", {0, 1, 0, 0, 0, 0}, {}, {}},
    {"GELINT", "MODL", "Integration point distribution", {0, 1, 0, 0, 0, 0}, {}, {}},
    {"BELFIX", "MODL", "Flexible joint/hinge", {0, 1, 0, 0, 0, 0}, {}, {}},
    {"MTEMP", "MODL", "Scaling curve for temperature variation", {0, 1, 0, 0, 0, 0}, {}, {}},
    {"TDNODE", "MODL", "Node - name and desciption", {1, 1, 1, 1, 0, 0}, {}, {}},
    {"GNODE", "MODL", "Node - identification", {0, 1, 1, 0, 0, 0}, {{{"NODE", 3, 1}, {"NODE", 2, 2}}}, {}},
    {"GCOORD", "MODL", "Node - coordinates", {0, 1, 0, 0, 0, 0}, {{{"NODE", 2, 1}}}, {}},
    {"BNBCD", "MODL", "Node - boundary condition", {0, 1, 0, 0, 0, 0}, {}, {}},
    {"BNIEQ", "MODL", "Node - contact condition", {0, 0, 1, 0, 0, 1}, {}, {}},
    {"BLDEP", "MODL", "Node - linear depencency", {0, 0, 1, 0, 0, 1}, {}, {}},
    {"BQDP", "MODL", "Node - quadratic depencency", {0, 1, 0, 0, 0, 1}, {}, {}},
    {"BNDOF", "MODL", "Node - transformation reference", {0, 1, 0, 0, 0, 1}, {}, {}},
    {"BNMASS", "MODL", "Node - mass", {0, 1, 0, 0, 0, 0}, {}, {}},
    {"TDELEM", "MODL", "Element - name and desciption", {1, 1, 1, 1, 0, 0}, {}, {}},
    {"GELMNT1", "MODL", "Element - identification", {0, 1, 1, 0, 0, 1}, {{{"ELEM", 3, 1}, {"ELEM", 2, 2}}}, {{{"NODE", -1, 1}}}},
    {"GELMNT2", "MODL", "Superelement - connection", {0, 1, 1, 0, 0, 1}, {{{"ELEM", 2, 1}, {"", 0, 0}}}, {{{"NODE", -1, 1}}}},
    {"GELREF1", "MODL", "Element - references", {0, 1, 0, 0, 0, 5}, {{{"ELEM", 2, 1}}}, {{{"MATE", 3, 2}, {"SECT", -1, 3}, {"TRAN", -1, 3}, {"ECCE", -1, 1}, {"FIXA", -1, 1}}}},
    {"MTRSOL", "MODL", "Local trans. of the axis of anisotropy", {0, 1, 0, 0, 0, 0}, {}, {}},
    {"MTRMEL", "MODL", "Local trans. of the axis of anisotropy", {0, 1, 0, 0, 0, 0}, {}, {}},
    {"MTRSEL", "MODL", "Local trans. of the axis of anisotropy", {0, 1, 0, 0, 0, 0}, {}, {}},
    {"BEMASS1", "MODL", "Element - added mass in water", {0, 1, 0, 0, 0, 0}, {}, {}},
    {"BEDRAG1", "MODL", "Element - drag in water", {0, 1, 0, 0, 0, 0}, {}, {}},
    {"TDSETNAM", "MODL", "Set - name and desciption", {1, 1, 1, 1, 0, 0}, {}, {}},
    {"GSETMEMB", "MODL", "Set - list of members", {1, 3, 0, 0, 1, 2}, {{{"GSET", 2, 1}, {"GSET", 3, 1}, {"GSET", 4, 1}}}, {{{"NODE", -1, 1}, {"ELEM", -1, 1}}}},
    {"TDLOAD", "LOAD", "Loadcase - name and desciption", {1, 1, 1, 1, 0, 0}, {{{"LOAD", 2, 1}, {"NAME", 5, 2}}}, {}},
    {"BGRAV", "LOAD", "Gravity load", {0, 1, 0, 0, 1, 0}, {{{"LOAD", 2, 1}}}, {}},
    {"BNLOAD", "LOAD", "Load - node force", {0, 2, 0, 0, 1, 0}, {{{"LOAD", 2, 1}, {"NODE", 6, 1}}}, {}},
    {"BNDISPL", "LOAD", "Prescribed displacement", {0, 2, 0, 0, 1, 0}, {{{"LOAD", 2, 1}, {"NODE", 6, 1}}}, {}},
    {"BRIGAC", "LOAD", "Rigid Body Acceleration", {0, 1, 0, 0, 0, 0}, {{{"LOAD", 2, 1}}}, {}},
    {"BRIGVE", "LOAD", "Rigid Body Velocity", {0, 1, 0, 0, 0, 0}, {{{"LOAD", 2, 1}}}, {}},
    {"BRIGDI", "LOAD", "Rigid Body Displacement", {0, 1, 0, 0, 0, 0}, {{{"LOAD", 2, 1}}}, {}},
    {"BNTEMP", "LOAD", "Temperature load", {0, 2, 0, 0, 1, 0}, {{{"LOAD", 2, 1}, {"NODE", 6, 1}}}, {}},
    {"BNACCLO", "LOAD", "Nodal acceleration", {0, 2, 0, 0, 1, 0}, {{{"LOAD", 2, 1}, {"NODE", 6, 1}}}, {}},
    {"BNWALO", "LOAD", "Wave loads in node (obsolete)", {0, 2, 0, 0, 0, 0}, {{{"LOAD", 2, 1}, {"NODE", 3, 1}}}, {}},
    {"BNLOAX", "LOAD", "Axisymmetric load", {0, 2, 0, 0, 1, 0}, {{{"LOAD", 2, 1}, {"NODE", 6, 1}}}, {}},
    {"BEUSLO", "LOAD", "Surface load", {0, 2, 0, 0, 1, 0}, {{{"LOAD", 2, 1}, {"ELEM", 6, 1}}}, {}},
    {"BEUVLO", "LOAD", "Volume load", {0, 2, 0, 0, 1, 0}, {{{"LOAD", 2, 1}, {"ELEM", 6, 1}}}, {}},
    {"BELLO2", "LOAD", "Line load shell", {0, 2, 0, 0, 1, 0}, {{{"LOAD", 2, 1}, {"ELEM", 6, 1}}}, {}},
    {"BELOAD1", "LOAD", "Line load beam", {0, 2, 0, 0, 1, 0}, {{{"LOAD", 2, 1}, {"ELEM", 6, 1}}}, {}},
    {"BEWALO1", "LOAD", "Wave load beam (obsolete)", {0, 2, 0, 0, 0, 0}, {{{"LOAD", 2, 1}, {"ELEM", 3, 1}}}, {}},
    {"BELLAX", "LOAD", "Axisymmetric load", {0, 2, 0, 0, 0, 0}, {{{"LOAD", 2, 1}, {"ELEM", 6, 1}}}, {}},
    {"BEISTE", "LOAD", "Initial temperature load", {0, 2, 0, 0, 1, 0}, {{{"LOAD", 2, 1}, {"ELEM", 6, 1}}}, {}},
    {"BSELL", "LOAD", "Subelement load connection", {0, 2, 0, 0, 0, 1}, {{{"LOAD", 2, 1}, {"ELEM", 3, 1}}}, {{{"LOAD", -1, 1}}}},
    {"BNINCO", "LOAD", "Initial displacement or velocity", {0, 2, 0, 0, 0, 0}, {{{"LOAD", 2, 1}, {"NODE", 6, 1}}}, {}},
    {"TDRESREF", "RESU", "Result case name and description", {1, 1, 1, 1, 0, 0}, {}, {}},
    {"RDRESREF", "RESU", "External result case reference data", {0, 1, 1, 0, 0, 0}, {{{"IRES", 2, 1}, {"ERES", -1, 2}}}, {}},
    {"RDRESCMB", "RESU", "Combination of basic results", {0, 1, 0, 0, 0, 1}, {}, {}},
    {"RBLODCMB", "RESU", "Combination of first level loads", {0, 1, 0, 0, 0, 1}, {}, {}},
    {"RDMLFACT", "RESU", "Modal load factors", {0, 1, 0, 0, 0, 1}, {}, {}},
    {"RDNODRES", "RESU", "Nodal results record description", {1, 1, 0, 0, 0, 0}, {}, {}},
    {"RDNODREA", "RESU", "Nodal reaction force components", {1, 1, 0, 0, 0, 0}, {}, {}},
    {"RDNODBOC", "RESU", "Nodal boundary conditions", {1, 1, 0, 0, 0, 0}, {}, {}},
    {"RDSTRESS", "RESU", "Element stress component definition", {1, 1, 0, 0, 0, 0}, {}, {}},
    {"RDSTRAIN", "RESU", "Element strain component description", {1, 1, 0, 0, 0, 0}, {}, {}},
    {"RDFORCES", "RESU", "Element force component record descript.", {1, 1, 0, 0, 0, 0}, {}, {}},
    {"RDELNFOR", "RESU", "Element nodal force vectors description", {1, 1, 0, 0, 0, 0}, {}, {}},
    {"RDPOINTS", "RESU", "Element result point definition", {0, 2, 0, 0, 0, 1}, {}, {}},
    {"RDIELCOR", "RESU", "Internal element coordinates", {0, 1, 0, 0, 0, 0}, {}, {}},
    {"RSUPTRAN", "RESU", "1st level superelement transformation", {0, 1, 0, 0, 0, 0}, {{{"RTRN", 2, 1}}}, {}},
    {"RVNODDIS", "RESU", "Nodal displacements", {0, 2, 0, 0, 0, 1}, {{{"IRES", 2, 1}, {"NODE", 3, 1}}}, {{{"CDVA", 4, 1}}}},
    {"RVNODVEL", "RESU", "Nodal velocities", {0, 2, 0, 0, 0, 1}, {}, {}},
    {"RVNODACC", "RESU", "Nodal accelerations", {0, 2, 0, 0, 0, 1}, {}, {}},
    {"RVNODREA", "RESU", "Nodal reaction forces and moments", {0, 2, 0, 0, 0, 2}, {}, {}},
    {"RVSTRESS", "RESU", "Element stress results", {0, 2, 0, 0, 0, 2}, {{{"IRES", 2, 1}, {"ELEM", 3, 1}}}, {{{"IRPA", 4, 1}, {"CSTR", 5, 1}}}},
    {"RVSTRAIN", "RESU", "Element strain results", {0, 2, 0, 0, 0, 2}, {}, {}},
    {"RVFORCES", "RESU", "Element force results", {0, 2, 0, 0, 0, 2}, {}, {}},
    {"RVELNFOR", "RESU", "Element nodal force vectors", {0, 2, 0, 0, 0, 2}, {}, {}},
    {"RVFATDAM", "RESU", "Fatigue damage results", {0, 2, 0, 0, 0, 0}, {}, {}},
    {"TDSERIES", "SERI", "Results series - name and description", {1, 1, 1, 1, 0, 0}, {}, {}},
    {"RSUMLOAD", "RESU", "Sum of loads and moments", {0, 1, 0, 0, 0, 1}, {}, {}},
    {"RSUMREAC", "RESU", "Sum of Reaction forces and moments", {0, 1, 0, 0, 0, 1}, {}, {}},
    {"RSUMMASS", "RESU", "Sum of Masses", {0, 0, 0, 0, 0, 0}, {}, {}},
    {"RDSERIES", "SERI", "Results series definition", {1, 1, 0, 0, 0, 5}, {{{"ISER", 2, 1}}}, {{{"IRES", 3, 1}, {"ELEM", -1, 1}, {"NODE", -1, 1}, {"IABS", -1, 1}, {"IORD", -1, 1}}}},
    {"RVORDINA", "SERI", "Results series ordinate values", {1, 2, 0, 0, 0, 0}, {}, {}},
    {"RVABSCIS", "SERI", "Results series abscissa values", {1, 2, 0, 0, 0, 0}, {}, {}},
    {"W1EXFORC", "WHYD", "First order excitation force", {1, 2, 0, 0, 0, 0}, {}, {}},
    {"W1MOTION", "WHYD", "Rigid body motion", {1, 2, 0, 0, 0, 0}, {{{"BCON", 2, 1}, {"WRES", 3, 1}}}, {}},
    {"W1VELOCI", "WHYD", "Rigid body velocity", {1, 2, 0, 0, 0, 0}, {}, {}},
    {"W1ACCELE", "WHYD", "Rigid body acceleration", {1, 2, 0, 0, 0, 0}, {}, {}},
    {"W1SFORCE", "WHYD", "First order sectional force", {1, 3, 0, 0, 0, 0}, {{{"BCON", 2, 1}, {"WSEC", 3, 1}, {"WRES", 4, 1}}}, {}},
    {"W2EXFDIF", "WHYD", "Second order excitation force at diff. frequencies", {1, 2, 0, 0, 0, 0}, {}, {}},
    {"W2EXFSUM", "WHYD", "Second order excitation force at sum frequencies", {1, 2, 0, 0, 0, 0}, {}, {}},
    {"W2FLUDIF", "WHYD", "Second order fluid kinematics at diff. frequencies", {1, 2, 0, 0, 0, 0}, {}, {}},
    {"W2FLUSUM", "WHYD", "Second order fluid kinematics at sum frequencies", {1, 2, 0, 0, 0, 0}, {}, {}},
    {"W2HDRIFT", "WHYD", "Second order horizontal mean drift force", {1, 2, 0, 0, 0, 0}, {{{"BCON", 2, 1}, {"WRES", 3, 1}}}, {}},
    {"W2MDRIFT", "WHYD", "Second order mean drift force", {1, 2, 0, 0, 0, 0}, {}, {}},
    {"WBODY", "WHYD", "Body definition", {1, 1, 0, 0, 0, 0}, {{{"BCON", 2, 1}}}, {}},
    {"WDRESREF", "WHYD", "External result case reference data", {1, 1, 0, 0, 0, 0}, {{{"WRES", 2, 1}}}, {}},
    {"WFKPOINT", "WHYD", "Fluid kinematics reference point definition", {1, 1, 0, 0, 0, 0}, {}, {}},
    {"WFLUIDKN", "WHYD", "First order fluid kinematics", {1, 2, 0, 0, 0, 0}, {{{"WRES", 2, 1}, {"FKPN", 3, 1}}}, {}},
    {"WGLOBDEF", "WHYD", "Global analysis data", {1, 0, 0, 0, 0, 0}, {}, {}},
    {"WGRESPON", "WHYD", "General responses", {1, 3, 0, 0, 0, 0}, {}, {}},
    {"WSECTION", "WHYD", "Section definition", {1, 2, 0, 0, 0, 0}, {}, {}},
    {"TDBODNAM", "WHYD", "Body name definitions", {1, 1, 1, 1, 0, 0}, {{{"BODY", 2, 2}, {"", 0, 0}}}, {}},
    {"TDRSPNAM", "WHYD", "Response name definitions", {1, 1, 1, 1, 0, 0}, {}, {}},
    {"TDSCATTE", "WHYD", "Scatter name definitions", {1, 1, 1, 1, 0, 0}, {}, {}},
    {"WBODCON", "WHYD", "Body and condition reference data", {1, 1, 0, 0, 0, 1}, {{{"BCON", 2, 1}}}, {{{"BODY", 3, 2}}}},
    {"WSCATTER", "WHYD", "Scatter diagram", {1, 2, 0, 0, 0, 1}, {{{"SCAT", 2, 2}, {"NDEX", 3, 1}}}, {{{"WRES", 4, 1}}}},
    {"W1MATRIX", "WHYD", "First order wave load matrices", {1, 1, 0, 0, 0, 2}, {{{"WMAT", 2, 1}}}, {{{"BCON", 3, 1}, {"CBCO", 4, 1}}}},
    {"W1PANPRE", "WHYD", "Wave load panel pressure", {1, 3, 0, 0, 0, 1}, {{{"BCON", 2, 1}, {"WRES", 3, 1}, {"WSEC", 4, 1}}}, {{{"", 0, 0}}}},
    {"W1PANEL", "WHYD", "Wave load panel definition", {1, 2, 0, 0, 0, 1}, {{{"BCON", 2, 1}, {"WSEC", 3, 1}}}, {{{"", 0, 0}}}},
    {"AMATRIX", "MELE", "Matrix control Data for Stiffness, Mass, ...", {1, 0, 1, 0, 0, 1}, {{{"MATE", 2, 2}}}, {{{"MATR", 10, 1}}}},
    {"AMDACCL", "MELE", "Vector Data for Matrix Element Acceleration Vector", {1, 3, 0, 0, 0, 0}, {}, {}},
    {"AMDDAMP", "MELE", "Matrix Data for Matrix Element Damping Matrix", {1, 3, 0, 0, 0, 0}, {}, {}},
    {"AMDDISP", "MELE", "Vector Data for Matrix Element Displacement Vector", {1, 3, 0, 0, 0, 0}, {}, {}},
    {"AMDFREQ", "MELE", "Frequency Definition for AMATRIX Records", {1, 1, 0, 0, 0, 0}, {}, {}},
    {"AMDLOAD", "MELE", "Vector Data for Matrix Element Load Vector", {1, 3, 0, 0, 0, 0}, {}, {}},
    {"AMDMASS", "MELE", "Matrix Data for Matrix Element Mass Matrix", {1, 3, 0, 0, 0, 0}, {}, {}},
    {"AMDSTIFF", "MELE", "Matrix Data for Matrix Element Stiffness Matrix", {1, 3, 0, 0, 0, 0}, {}, {}},
    {"AMDVELO", "MELE", "Vector Data for Matrix Element Velocity Vector", {1, 3, 0, 0, 0, 0}, {}, {}},
    {"W2MOTDIF", "WHYD", "Second order rigid body mot. at diff. frequencies", {1, 2, 0, 0, 0, 0}, {}, {}},
    {"W2MOTSUM", "WHYD", "Second order rigid body motion at sum frequencies", {1, 2, 0, 0, 0, 0}, {}, {}},
    {"TSOILPRF", "SOIL", "Soil layers - soil profile name", {0, 0, 0, 0, 0, 0}, {}, {}},
    {"RDSOILDI", "SOIL", "Soil layers - pile diameter data", {0, 0, 0, 0, 0, 0}, {}, {}},
    {"RVSOILAY", "SOIL", "Soil layers - soil layer main data", {0, 0, 0, 0, 0, 0}, {}, {}},
    {"RDSOIPRF", "SOIL", "Soil layers - soil profile main data", {0, 0, 0, 0, 0, 0}, {}, {}},
    {"RVSOILPY", "SOIL", "Soil layers - P-Y curve data", {0, 0, 0, 0, 0, 0}, {}, {}},
    {"RVSOILQZ", "SOIL", "Soil layers - Q-Z curve data", {0, 0, 0, 0, 0, 0}, {}, {}},
    {"RVSOILTZ", "SOIL", "Soil layers - T-Z curve data", {0, 0, 0, 0, 0, 0}, {}, {}},
    {"RVSOILBM", "SOIL", "Soil layers - BM curve data", {0, 0, 0, 0, 0, 0}, {}, {}},
    {"RVSOILDM", "SOIL", "Soil layers - DM curve data", {0, 0, 0, 0, 0, 0}, {}, {}},
    {"RVSOILBS", "SOIL", "Soil layers - BS curve data", {0, 0, 0, 0, 0, 0}, {}, {}},
    {"RDSOIDSP", "SOIL", "Soil layers - displacement data", {0, 0, 0, 0, 0, 0}, {}, {}},
    {"IEND", "GENE", "Superelement - end of file", {0, 0, 0, 0, 0, 0}, {}, {}},
}};

// Gives exactly length characters, cutting a longer text and filling a shorter one with blanks:
// "IDENT" at length 8 becomes "IDENT" and three blanks, "Node - coordinates" at length 10 becomes
// "Node - coo". Comparisons with these results must count the blanks or trim them first.
std::string padded(std::string_view text, std::size_t length) {
  std::string s(text.substr(0, std::min(text.size(), length)));
  s.resize(length, ' ');
  return s;
}

// Drops trailing blanks without copying: the result points into the caller's text and is good only
// while that text lives unchanged. An all-blank text gives an empty view, which the name search in
// KTFRDI must refuse.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

// Positions count from 1, so position 1 is index 0 of the table. The checked access throws
// std::out_of_range for position 0, a negative one or one above the table's length; KTFRDI tests
// its stepping position beforehand and so does not get that far. The reference is to the constant
// table and stays valid.
const DictEntry& RECDIC(int position) { return kRecdic.at(static_cast<std::size_t>(position - 1)); }

// One routine serves two ways of asking. IOPT 0 looks up NAME and leaves the stepping position
// alone; 1 starts a pass at position 1, 2 goes one further, and a larger value puts the position
// outside the table. ISTAT is 1 when stepping answers the end position, -1 for a negative option,
// -3 for an empty position, -4 for an unknown name and 0 otherwise. When no entry is answered,
// category, description, attributes and items keep the caller's values, so ISTAT and NAME have to
// be looked at first.
void KTFRDI(int IOPT, std::string& NAME, std::string& CATEGORY, std::string& DESCRIPTION, int& F1, int& F4, int& F5,
            int& K2, int& K1, int& R, const DictItemsOut& items, int& ISTAT) {
  auto& st = record_dictionary;
  if (IOPT < 0) {
    ISTAT = -1;
    return;
  }
  int pos = 0;
  if (IOPT == 0) {
    // Trailing blanks are taken off so that a name from a fixed-width field matches: "GNODE" with
    // three blanks finds GNODE. Otherwise the comparison is exact, so lower case or leading blanks
    // end in status -4.
    const std::string_view want = trimmed(NAME);
    // The search stops at the first match because pos leaves 0. A blank NAME is refused before the
    // comparison, since it would otherwise equal the name of an unused position.
    for (int p = 1; p <= RECDIC_POSITIONS && pos == 0; ++p)
      if (!want.empty() && want == RECDIC(p).name) pos = p;
    if (pos == 0) {
      ISTAT = -4;
      return;
    }
    // A lookup by name answers 0 even for the entry at the end position; status 1 belongs to
    // stepping. NAME is left as the caller gave it.
    ISTAT = 0;
  } else {
    // The position is kept between calls. Option 2 moves it before reading, so after option 1 has
    // answered position 1 the next call answers position 2. An option above 2 sets -1: a following
    // option 2 goes to 0, still outside the table, and one more is needed to reach position 1.
    if (IOPT == 1)
      st.next_position = 1;
    else if (IOPT == 2)
      ++st.next_position;
    else
      st.next_position = -1;
    const int cand = st.next_position;
    // Outside the table the question marks in NAME are the only sign, because ISTAT is 0 as for a
    // real answer. A stepping loop has to end at status 1 or test NAME.
    if (cand < 1 || cand > RECDIC_POSITIONS) {
      NAME = "????????";
      ISTAT = 0;
      return;
    }
    // Unused positions, such as 56, lie between filled ones. The position has already moved when
    // -3 is returned, so a caller that goes on with option 2 gets the next entry and has to treat
    // -3 as a gap, not as the end.
    if (RECDIC(cand).name[0] == '\0') {
      NAME = "????????";
      ISTAT = -3;
      return;
    }
    pos = cand;
    // Status 1 still carries a full answer: the end entry is copied like the others.
    // RECDIC_END_POSITION has to name a filled entry, because an empty one returns -3 above and a
    // loop waiting for 1 would miss its stop.
    ISTAT = pos == RECDIC_END_POSITION ? 1 : 0;
    NAME = padded(RECDIC(pos).name, 8);
  }
  const DictEntry& e = RECDIC(pos);
  CATEGORY = padded(e.category, 4);
  // The caller's length decides: DESCRIPTION is cut or filled to the size it arrives with, and an
  // empty one gets 50 characters. A string reused over several calls therefore keeps its width.
  DESCRIPTION = padded(e.description, DESCRIPTION.empty() ? 50 : DESCRIPTION.size());
  // The order in the table is F1, K1, K2, F4, F5, R, unlike the argument list, where K2 stands
  // before K1. For HIERARCH, {0, 1, 1, 0, 0, 3} gives K1 = 1, K2 = 1 and three references.
  // Exchanging K1 and K2 here would mislead KTFNLC, which walks the first K1 keys.
  F1 = e.attributes[0];
  K1 = e.attributes[1];
  K2 = e.attributes[2];
  F4 = e.attributes[3];
  F5 = e.attributes[4];
  R = e.attributes[5];
  // The keys counted by K1 and K2 share one list, so their sum is the number to copy, held to the
  // array length. HIERARCH copies two, HIER at word 2 and SUPE at word 3, and the third slot keeps
  // what the caller had.
  const auto nk = static_cast<std::size_t>(std::min(K1 + K2, RECDIC_MAX_KEYS));
  for (std::size_t k = 0; k < nk; ++k) {
    items.key_kinds[k] = padded(e.keys[k].kind, 4);
    items.key_words[k] = e.keys[k].word;
    items.key_codes[k] = e.keys[k].code;
  }
  // References are copied the same way: GELREF1 has five, GNODE none. With R at 0 the old contents
  // of the reference arrays remain, so a reader of these arrays must use R as the limit.
  const auto nr = static_cast<std::size_t>(std::min(R, RECDIC_MAX_REFS));
  for (std::size_t k = 0; k < nr; ++k) {
    items.ref_kinds[k] = padded(e.refs[k].kind, 4);
    items.ref_words[k] = e.refs[k].word;
    items.ref_codes[k] = e.refs[k].code;
  }
  // Recorded only when an entry was answered, by name or by stepping; the returns above leave it
  // as it was, and it has no influence on the next step.
  st.last_answer = pos;
}

// Binds the six separate item arrays into a DictItemsOut, so that the routine above writes into
// the caller's arrays. It adds no checks of its own; the statuses and the outputs left untouched
// are the same.
void KTFRDI(int IOPT, std::string& NAME, std::string& CATEGORY, std::string& DESCRIPTION, int& F1, int& F4, int& F5,
            int& K2, int& K1, int& R, std::array<std::string, 3>& KKIND, std::array<int, 3>& KWORD,
            std::array<int, 3>& KCODE, std::array<std::string, 5>& RKIND, std::array<int, 5>& RWORD,
            std::array<int, 5>& RCODE, int& ISTAT) {
  KTFRDI(IOPT, NAME, CATEGORY, DESCRIPTION, F1, F4, F5, K2, K1, R, DictItemsOut{KKIND, KWORD, KCODE, RKIND, RWORD, RCODE},
         ISTAT);
}

// NLC is the largest size found, not a sum: with 3 for BGRAV and 12 for BNLOAD it is 12, and it is
// 0 when the database holds no such records. The pass starts the shared stepping position over and
// leaves it at the end position, or at the failing entry on an error. ISTAT is 0 or the negative
// status of the record layer.
void KTFNLC(int& NLC, int& ISTAT) {
  NLC = 0;
  std::string name, category, description(50, ' ');
  int f1 = 0, f4 = 0, f5 = 0, k2 = 0, k1 = 0, r = 0, st = 0;
  std::array<std::string, 3> kkind;
  std::array<int, 3> kword{}, kcode{};
  std::array<std::string, 5> rkind;
  std::array<int, 5> rword{}, rcode{};
  // Option 1 for the first entry and 2 for those after it: a pass that began with 2 would start
  // wherever the last caller stopped.
  for (int opt = 1;; opt = 2) {
    KTFRDI(opt, name, category, description, f1, f4, f5, k2, k1, r, kkind, kword, kcode, rkind, rword, rcode, st);
    // The regular way out, tested before the category, so the end entry itself is not examined.
    if (st == 1) break;
    // The status is tested first because an empty position leaves the category of the entry before
    // it in place. A category comes back with 4 characters, so the comparison with "LOAD" needs no
    // trimming.
    if (st != 0 || category != "LOAD") continue;
    // Only the K1 keys are searched, since their place in the list picks the size below.
    // References are passed over: BSELL has LOAD both as its first key and as a reference, and
    // counts through the key.
    for (int k = 1; k <= std::min(k1, RECDIC_MAX_KEYS); ++k) {
      if (kkind[static_cast<std::size_t>(k - 1)] != "LOAD") continue;
      int nrec = 0, nref = 0, ierr = 0;
      std::array<int, 3> nsize{};
      // The name comes back filled to 8 characters, hence the trimming. The counters start at 0
      // for each record type, so no size of the previous one can be carried over.
      database::GNRC73(trimmed(name), nrec, nsize, nref, ierr);
      // Only a negative status ends the pass. NLC then holds the largest size of the entries
      // before the failing one, not a complete answer, so ISTAT has to be read first.
      if (ierr < 0) {
        ISTAT = ierr;
        return;
      }
      // Sizes count only when records are present. Key k goes with nsize[k - 1]: BNLOAD has LOAD
      // as key 1 and NODE as key 2, so nsize[0] is taken and nsize[1] is ignored.
      if (nrec > 0 && k <= static_cast<int>(nsize.size())) NLC = std::max(NLC, nsize[static_cast<std::size_t>(k - 1)]);
      break;
    }
  }
  ISTAT = 0;
}

}  // namespace kelvo::interface_files
