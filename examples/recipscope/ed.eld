! Nets measured on three patterns: u1, u2 (1/angstrom), their angle and the
! tilt about the common axis.
camera_constant 1.0
angular_tolerance 0.5
reciprocal_bases
0.25 0.2       90 0       P  ! [001] zone
0.25 0.1666667 90 90      P  ! [010] zone
0.25 0.2603417 90 39.8056 P  ! [01-1] zone
end_reciprocal_bases
