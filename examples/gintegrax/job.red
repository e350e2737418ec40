! A job of integrax: a twinned orthorhombic crystal measured on a
! four-circle diffractometer (three domains related by 120 degree turns
! about c*), with a magnetic propagation vector.
TITLE Twinned orthorhombic crystal, three domains
INPFIL job.hkl
OUTFIL job
CELL     5.436000    5.742000    7.668000     90.0000     90.0000     90.0000
SPGR P n m a
WAVE      0.84000
HKL_T    4
SCALE    1.000
KVEC       0.0000      0.5000      0.0000
DOMAIN
TWIN
TWIN_nam Three domains about c*
TWIN_typ    1
TWIN_mat       1.0000      0.0000      0.0000      0.0000      1.0000      0.0000      0.0000      0.0000      1.0000
TWIN_mat      -0.5000      0.8660      0.0000     -0.8660     -0.5000      0.0000      0.0000      0.0000      1.0000
TWIN_mat      -0.5000     -0.8660      0.0000      0.8660     -0.5000      0.0000      0.0000      0.0000      1.0000
TWIN_ubm       0.1840      0.0000      0.0000      0.0000      0.1742      0.0000      0.0000      0.0000      0.1304
TWIN_mac D9 four-circle
TWIN_spg P n m a
TWIN_end
