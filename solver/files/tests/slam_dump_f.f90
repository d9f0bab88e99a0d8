! Reads a slamming dump file record for record as a Fortran program reads it and writes every
! record again to a second file; prints the header counts, the level, the counts of record 8
! and the status of a read past the last record.
!   slam_dump_f <in> <out> <nmot> <passes>
program slam_dump_f
  implicit none
  character(len=256) :: fin, fout, arg
  character(len=200) :: names(3)
  integer :: nmot, passes, nbody, ndry, ncol, nnodes, npts, lev, nomega, istep, ipass, mstep, p, ios, extra
  integer, allocatable :: ip(:), ic(:), nl(:, :)
  real, allocatable :: xn(:, :), xc(:, :), g1(:), nv(:, :), comp(:, :), sd(:, :), sv(:, :), sa(:, :)
  real :: t, dt, tr(9), grav, dens

  call get_command_argument(1, fin)
  call get_command_argument(2, fout)
  call get_command_argument(3, arg)
  read (arg, *) nmot
  call get_command_argument(4, arg)
  read (arg, *) passes
  open (11, file=trim(fin), form='unformatted', status='old', action='read')
  open (12, file=trim(fout), form='unformatted', status='replace')
  read (11) nbody, ndry, ncol, nnodes, npts
  write (12) nbody, ndry, ncol, nnodes, npts
  print *, nbody, ndry, ncol, nnodes, npts
  allocate (ip(nbody + ndry), ic(nbody + ndry), nl(4, npts), xn(3, nnodes), xc(3, ncol), g1(ncol), nv(nmot, ncol))
  allocate (sd(5, nmot), sv(5, nmot), sa(5, nmot))
  do p = 1, passes
    read (11) lev, xn
    write (12) lev, xn
    read (11) ip
    write (12) ip
    read (11) ic
    write (12) ic
    read (11) nl
    write (12) nl
    read (11) xc
    write (12) xc
    read (11) g1
    write (12) g1
    read (11) nv
    write (12) nv
    read (11) t, nomega
    backspace (11)
    if (allocated(comp)) deallocate (comp)
    allocate (comp(nomega, 5))
    read (11) t, nomega, istep, comp, sd, sv, sa, names, dt, ipass, mstep, tr, grav, dens
    write (12) t, nomega, istep, comp, sd, sv, sa, names, dt, ipass, mstep, tr, grav, dens
    print *, lev, nomega, istep, ipass, mstep
  end do
  read (11, iostat=ios) extra
  print *, ios
end program slam_dump_f
