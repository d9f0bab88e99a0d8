! Writes the step record of the off-body file as a Fortran program does, from raw values.
!   offbody_out_f <values> <out>
! values: stream file of np, ilin (integers), t, alength, grav, density (reals), then
! vx vy vz p of every point (reals, nondimensional).
program offbody_out_f
  implicit none
  character(len=256) :: fin, fout
  integer :: np, ilin, i, n1
  real :: t, al, g, rho, vs, ps, ts
  real, allocatable :: v(:)

  call get_command_argument(1, fin)
  call get_command_argument(2, fout)
  open (11, file=trim(fin), access='stream', form='unformatted', status='old', action='read')
  read (11) np, ilin, t, al, g, rho
  allocate (v(4*np))
  read (11) v
  close (11)
  vs = sqrt(g*al)
  ps = rho*g*al
  ts = sqrt(al/g)
  do i = 1, np
    v(4*i - 3:4*i - 1) = v(4*i - 3:4*i - 1)*vs
    v(4*i) = v(4*i)*ps
    if (ilin == 3 .and. v(4*i) < 0.0) v(4*i - 3:4*i) = 0.0
  end do
  open (12, file=trim(fout), status='replace')
  n1 = min(np, 100)
  write (12, '(F11.3, 4P, 100E13.5)') t*ts, v(1:4*n1)
  if (np > 100) write (12, '(11X, 4P, 100E13.5)') v(4*n1 + 1:4*np)
  close (12)
end program offbody_out_f
